// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The join dialog: its controls, the list refreshed from the game finder on
// a timer, and the choice of a listed game.
#include "JoinDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "Texts.h"
#include "UiText.h"

TJoinDialog::TJoinDialog(QWidget* parent, const QString& caption, const QString& prompt, const QString& address,
                         std::uint16_t port, TGameFinder::TOptions options)
    : QDialog(parent), Finder_(std::make_unique<TGameFinder>(port, std::move(options))) {
  setObjectName(QStringLiteral("JoinDialog"));
  setWindowTitle(caption);

  Label1 = new QLabel(prompt, this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(address, this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Label1->setBuddy(Edit1);

  Label2 = new QLabel(QStringLiteral("Игры в локальной сети:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  Label2->setBuddy(ListBox1);

  // Qt's own OK and Cancel, in the language of its installed translation.
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addSpacing(6);
  layout->addWidget(Label2);
  layout->addWidget(ListBox1, 1);
  layout->addWidget(Buttons);
  resize(380, 300);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(RefreshInterval);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, &TJoinDialog::Timer1Timer);
  connect(ListBox1, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem*) { Choose(current); });
  connect(ListBox1, &QListWidget::itemClicked, this, &TJoinDialog::Choose);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    Choose(item);
    accept();  // the player's own choice, as OK would be
  });
  // Once the player edits the address, no listed game is chosen any more, so
  // a click on the same game fills the field again.
  connect(Edit1, &QLineEdit::textEdited, this, [this] {
    const QSignalBlocker block(ListBox1);
    ListBox1->setCurrentRow(-1);
  });
}

TJoinDialog::~TJoinDialog() = default;

QString TJoinDialog::LabelText() const { return Label1->text(); }

QString TJoinDialog::Address() const { return Edit1->text(); }

void TJoinDialog::SetAddress(const QString& address) { Edit1->setText(address); }

void TJoinDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // As in a plain input dialog: typing replaces the address offered.
  Edit1->setFocus();
  Edit1->selectAll();
  Timer1Timer();  // whatever has been heard already shows at once
  Timer1->start();
}

void TJoinDialog::hideEvent(QHideEvent* event) {
  Timer1->stop();
  QDialog::hideEvent(event);
}

void TJoinDialog::Choose(QListWidgetItem* item) {
  if (item == nullptr) return;
  Edit1->setText(item->data(AddressRole).toString());
}

void TJoinDialog::Timer1Timer() {
  Finder_->Poll();
  std::vector<TEntry> entries;
  for (const TFoundGame& game : Finder_->Games())
    entries.push_back({ToUi(Texts::FoundGameLine(game.Name, game.AddressText)), QString::fromStdString(game.AddressText),
                       game.Port});
  if (entries == Shown_) return;

  // Rebuilt without signals, so that only the player's choice fills the
  // field; the chosen game stays chosen while it is listed.
  const QListWidgetItem* current = ListBox1->currentItem();
  const QString chosenAddress = current != nullptr ? current->data(AddressRole).toString() : QString();
  const int chosenPort = current != nullptr ? current->data(PortRole).toInt() : -1;
  const QSignalBlocker block(ListBox1);
  ListBox1->clear();
  for (const TEntry& entry : entries) {
    // A list item shows its text as it is: a name is never read as markup.
    auto* item = new QListWidgetItem(entry.Label, ListBox1);
    item->setData(AddressRole, entry.Address);
    item->setData(PortRole, static_cast<int>(entry.Port));
    if (entry.Address == chosenAddress && static_cast<int>(entry.Port) == chosenPort) ListBox1->setCurrentItem(item);
  }
  Shown_ = std::move(entries);
}

bool JoinAddressQuery(QWidget* parent, const QString& caption, const QString& prompt, std::uint16_t port,
                      std::string& address) {
  TJoinDialog dialog(parent, caption, prompt, ToUi(address), port);
  if (dialog.exec() != QDialog::Accepted) return false;
  address = FieldToCp1251(dialog.Address());
  return true;
}
