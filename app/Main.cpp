// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start of a game as host or as joiner.
#include "Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QCoreApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <memory>

#include "BoardRender.h"
#include "ComputerPlayer.h"
#include "ConnectingDialog.h"
#include "Preferences.h"
#include "FormTools.h"
#include "HandOff.h"
#include "JoinDialog.h"
#include "LocalAddresses.h"
#include "Memo.h"
#include "PaintBox.h"
#include "Pictures.h"
#include "PrepareGame.h"
#include "RecordsDialog.h"
#include "Session.h"
#include "Settings.h"
#include "Texts.h"
#include "UiText.h"

TFormMain* FormMain = nullptr;

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QIcon& icon, const QString& text,
                    int left, int width) {
  auto* button = new QPushButton(icon, text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(true);  // Enter on a focused button presses it
  button->setGeometry(left, 296, width, 30);
  return button;
}

// The name dialog: the text entered, or false when cancelled.
bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, std::string& value) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, ToUi(value), &ok);
  if (!ok) return false;
  value = FieldToCp1251(text);
  return true;
}

// Reads the settings file for a host or join action. False when the file
// could not be read; the error has been shown and the action ends.
bool LoadSettingsOrReport(QWidget* parent, const std::filesystem::path& file, std::string& name,
                          std::string& address, std::uint32_t& port, bool& loaded) {
  try {
    loaded = LoadSettings(name, address, port, file);
    return true;
  } catch (const std::exception& error) {
    ShowErrorReport(parent, QString::fromUtf8(error.what()));
    return false;
  }
}

// Writes the settings file at the end of a host or join action. An error is
// shown; the game goes on (the set-up has given the turn already).
void SaveSettingsOrReport(QWidget* parent, const std::filesystem::path& file, const std::string& name,
                          const std::string& address, std::uint32_t port) {
  try {
    SaveSettings(name, address, port, file);
  } catch (const std::exception& error) {
    ShowErrorReport(parent, QString::fromUtf8(error.what()));
  }
}

// The sockets use the port's low 16 bits. Port 0 would make the host listen
// on a port nobody is told, and a join fail: refused before any dialog or
// socket, with nothing written.
bool PortUsable(QWidget* parent, const std::filesystem::path& file, std::uint32_t port) {
  if ((port & 0xFFFFu) != 0) return true;
  ShowMessage(parent, PortZeroMessage(QString::fromStdString(file.string()), port));
  return false;
}

}  // namespace

TFormMain::TFormMain(TSession& session, TBoardBitmapOwner& boardBitmap, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Session_(session),
      BoardBitmap_(boardBitmap) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Velmora"));
  setFixedSize(ClientWidth, ClientHeight);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 505, 288);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(SplashPicture());

  BitBtn1 = Button(this, "BitBtn1", QIcon(), QStringLiteral("Предложить поиграть"), 16, 133);
  BitBtn2 = Button(this, "BitBtn2", StockIcon(QStyle::SP_DialogIgnoreButton, QStyle::SP_ArrowForward),
                   QStringLiteral("Войти в игру"), 192, 128);
  BitBtn3 = Button(this, "BitBtn3", StockIcon(QStyle::SP_DialogCloseButton, QStyle::SP_DialogCloseButton),
                   QStringLiteral("Выйти"), 352, 133);
  BitBtn4 = Button(this, "BitBtn4", StockIcon(QStyle::SP_ComputerIcon, QStyle::SP_DesktopIcon),
                   QStringLiteral("Играть с компьютером"), 16, 183);
  BitBtn4->move(16, 334);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);
  setTabOrder(BitBtn3, BitBtn4);
  BitBtn5 = Button(this, "BitBtn5", StockIcon(QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogListView),
                   QStringLiteral("Рекорды"), BitBtn3->x(), BitBtn3->width());
  BitBtn5->move(BitBtn3->x(), BitBtn4->y());
  setTabOrder(BitBtn4, BitBtn5);
  // Between the two added buttons: only a fair game may start (remembered
  // in the XDG settings, never in "ini.txt").
  FairOnlyBox = new QCheckBox(QStringLiteral("Только &честная игра"), this);
  FairOnlyBox->setObjectName(QStringLiteral("FairOnlyBox"));
  FairOnlyBox->setGeometry(BitBtn4->geometry().right() + 6, BitBtn4->y(), BitBtn5->x() - BitBtn4->geometry().right() - 8,
                           BitBtn4->height());
  FairOnlyBox->setToolTip(QStringLiteral(
      "Начинать только честную игру: флоты не пересылаются, каждый выстрел оценивает его защитник. "
      "Игра с программой, которая так не умеет, не начнётся."));
  FairOnlyBox->setChecked(prefs::FairOnly());
  Session_.SetFairOnly(FairOnlyBox->isChecked());
  connect(FairOnlyBox, &QCheckBox::toggled, this, [this](bool on) {
    prefs::SetFairOnly(on);
    Session_.SetFairOnly(on);
  });
  setTabOrder(BitBtn5, FairOnlyBox);

  connect(BitBtn1, &QPushButton::clicked, this, &TFormMain::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFormMain::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
  connect(BitBtn4, &QPushButton::clicked, this, &TFormMain::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TFormMain::BitBtn5Click);

  FormCreate();
}

TFormMain::~TFormMain() { FormDestroy(); }

void TFormMain::FormCreate() { BoardBitmap_ = CreateBoardBitmap(); }

void TFormMain::FormDestroy() {
  Computer_.reset();
  Session_.CloseConnections();
  FreeBoardBitmap(BoardBitmap_);
}

void TFormMain::setVisible(bool visible) {
  const bool opening = visible && !isVisible();
  if (opening) CentreOnScreen(this);
  QWidget::setVisible(visible);
  if (opening) BitBtn1->setFocus();
}

// Closing the main window ends the program, also while the game window is
// hidden (a hidden window does not keep the program alive, nor should it).
void TFormMain::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}

// The name dialog of both flows; on OK, PlayerName takes whatever was typed.
bool TFormMain::AskPlayerName() {
  std::string name = Session_.PlayerName();
  if (!InputQuery(this, NameDialogCaption(), NameDialogPrompt(), name)) return false;
  Session_.SetPlayerName(std::move(name));
  return true;
}

// Starts the connect and keeps the program alive while it is under way:
// events go on, the connect's end quits the wait (no polling), and a
// connect that takes longer than a moment shows where it connects to and
// lets the player give up (the connection is then closed). `started` tells
// whether a connect could begin at all; false when the player gave up.
bool TFormMain::AwaitConnect(const std::string& address, bool& started) {
  QEventLoop loop;
  // The connect's end comes from the connecting thread, which the session
  // joins before this wait can go (the connect ends, or CloseConnections
  // below); it only asks this thread to quit the wait.
  THandOff done([&loop] { loop.quit(); });
  started = Session_.BeginConnect([&done] { done.Post(); });
  if (!started) return true;
  std::unique_ptr<TConnectingDialog> dialog;
  bool gaveUp = false;
  QTimer::singleShot(250, &loop, [&] {
    if (!Session_.ConnectPending()) return;
    dialog = std::make_unique<TConnectingDialog>(ToUi(address), this);
    QObject::connect(dialog.get(), &QDialog::rejected, &loop, [&] {
      gaveUp = true;
      loop.quit();
    });
    dialog->show();
  });
  // Until the dialog shows, nothing in the window may start a second action.
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (Session_.ConnectPending()) loop.exec();
  QApplication::restoreOverrideCursor();
  setEnabled(true);
  dialog.reset();
  // The connecting thread is gone before `done` goes.
  if (gaveUp)
    Session_.CloseConnections();
  else
    Session_.EndConnect();
  return !gaveUp;
}

bool TFormMain::LoadGameSettings(TSetUp setUp, std::string& address, std::uint32_t& port) {
  std::string name;
  bool loaded = false;
  const bool read = LoadSettingsOrReport(this, SettingsFile, name, address, port, loaded);
  Session_.SetPlayerName(std::move(name));
  if (!read) return false;
  if (!loaded) {
    Session_.SetPlayerName("Mr.Unknown");
    // A host writes its file with an empty address; the joiner is offered
    // the broadcast address to overwrite.
    if (setUp == TSetUp::Join) address = "255.255.255.255";
    if (setUp != TSetUp::Computer) port = DefaultPort;
  }
  return true;
}

void TFormMain::BitBtn1Click() {
  Computer_.reset();  // a computer of an earlier game has left already
  std::string address;
  std::uint32_t port = 0;
  if (!LoadGameSettings(TSetUp::Host, address, port)) return;
  Session_.SetPort(port);
  if (!PortUsable(this, SettingsFile, port)) return;
  if (!AskPlayerName()) return;
  Session_.BeginGame();  // nothing of an earlier game on the boards
  if (!Session_.StartServer()) {
    Session_.CloseConnections();  // a half-made set-up leaves no socket behind
    ShowMessage(this, CannotHostMessage());
    return;
  }
  hide();
  FormPrepareGame->SetComputerLevel(-1);
  FormPrepareGame->show();
  // Where the opponent finds this game: the window's own line, never sent,
  // written after the window has cleared its log and before any line of the
  // network thread can be taken.
  FormPrepareGame->Memo1->AppendLine(ToUi(Texts::HostAddressLine(LocalIPv4Addresses(), Session_.ListeningPort())));
  SaveSettingsOrReport(FormPrepareGame, SettingsFile, Session_.PlayerName(), address, port);
}

void TFormMain::BitBtn2Click() {
  Computer_.reset();
  std::string address;
  std::uint32_t port = 0;
  if (!LoadGameSettings(TSetUp::Join, address, port)) return;
  Session_.SetPort(port);
  if (!PortUsable(this, SettingsFile, port)) return;
  // The address dialog also lists the games announced on the LAN.
  if (!JoinAddressQuery(this, QStringLiteral("Ввод адреса:"),
                        QStringLiteral("Введите, пожалуйста,IP компъютера оппонента:"),
                        static_cast<std::uint16_t>(port & 0xFFFFu), address)) {
    return;
  }
  Session_.SetPeerAddress(address);
  if (!AskPlayerName()) return;
  Session_.BeginGame();
  bool started = false;
  if (!AwaitConnect(address, started)) return;  // the player gave up
  if (!started || !Session_.FinishConnect()) {
    Session_.CloseConnections();  // no socket, and no thread on a half-made connection, stays behind
    ShowMessage(this, CannotJoinMessage());
    return;
  }
  hide();
  FormPrepareGame->SetComputerLevel(-1);
  FormPrepareGame->show();  // the joiner waits for the host's shot: its board's cursor says so
  SaveSettingsOrReport(FormPrepareGame, SettingsFile, Session_.PlayerName(), address, port);
}

void TFormMain::BitBtn5Click() {
  TFormRecords records(this);
  records.exec();
}

// A game against the computer: the level, then the name as when hosting. The
// player hosts on the loopback address (so the player fires first, as the
// host does, and
// nothing of this game is reachable from the network) and the computer joins
// through a session of its own. The settings file is only read, for the name:
// nothing of the LAN changed, so it is not written.
void TFormMain::BitBtn4Click() {
  Computer_.reset();
  const QStringList levels = {QStringLiteral("Лёгкий"), QStringLiteral("Средний"), QStringLiteral("Сложный")};
  QInputDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Игра с компьютером"));
  dialog.setLabelText(QStringLiteral("Выберите уровень:"));
  dialog.setComboBoxItems(levels);
  dialog.setComboBoxEditable(false);
  dialog.setTextValue(levels[ComputerLevel_]);
  // A screen reader names the box by its label (the label's relation to
  // it), not by the level shown.
  auto* box = dialog.findChild<QComboBox*>();
  auto* label = dialog.findChild<QLabel*>();
  if (box != nullptr && label != nullptr) label->setBuddy(box);
  if (dialog.exec() != QDialog::Accepted) return;
  ComputerLevel_ = static_cast<int>(std::max<qsizetype>(0, levels.indexOf(dialog.textValue())));

  std::string address;
  std::uint32_t port = 0;
  if (!LoadGameSettings(TSetUp::Computer, address, port)) return;
  // The name of the last game against the computer is offered first.
  if (const QString last = prefs::ComputerGameName(); !last.isEmpty()) Session_.SetPlayerName(FieldToCp1251(last));
  if (!AskPlayerName()) return;
  prefs::SetComputerGameName(ToUi(Session_.PlayerName()));

  players::TComputerOptions options;
  options.Level = ComputerLevel_ == 0 ? bot::TBotLevel::Easy
                  : ComputerLevel_ == 2 ? bot::TBotLevel::Hard
                                        : bot::TBotLevel::Normal;
  options.PaceMin = ComputerPaceMin;
  options.PaceMax = ComputerPaceMax;
  if (ComputerPaceMax.count() == 0) options.StartDelay = std::chrono::milliseconds(0);
  auto computer = std::make_unique<players::TComputerPlayer>(options);  // a fresh seed each game
  Session_.BeginGame();
  if (!Session_.StartServerLocal() || !computer->Join("127.0.0.1", Session_.ListeningPort())) {
    Session_.CloseConnections();
    ShowMessage(this, CannotHostMessage());
    return;
  }
  Computer_ = std::move(computer);
  hide();
  FormPrepareGame->SetComputerLevel(ComputerLevel_);
  FormPrepareGame->show();
}
