// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The records window.
#include "RecordsDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "FormTools.h"
#include "Preferences.h"

// Builds a fixed-size dialog with a read-only table and a closing button, then fills the table.
// The constructor sets the headers once and calls Reload last, because Reload writes into Table; a
// later Reload replaces only the cells.
TFormRecords::TFormRecords(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FormRecords"));
  setWindowTitle(QStringLiteral("Рекорды"));
  setFixedSize(412, 188);

  // The dialog, as parent, deletes the table and the button, so the plain pointers need no
  // cleanup.
  Table = new QTableWidget(3, 3, this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setGeometry(8, 8, 396, 134);
  Table->setAccessibleName(QStringLiteral("Игры с компьютером"));
  Table->setHorizontalHeaderLabels(
      {QStringLiteral("Сыграно"), QStringLiteral("Выиграно"), QStringLiteral("Лучшая победа,\nвыстрелов")});
  Table->setVerticalHeaderLabels({QStringLiteral("Лёгкий"), QStringLiteral("Средний"), QStringLiteral("Сложный")});
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionMode(QAbstractItemView::NoSelection);
  // Stretched sections share out the fixed area, and the user cannot resize them.
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

  BitBtn1 = new QPushButton(StockIcon(QStyle::SP_DialogCloseButton, QStyle::SP_DialogCloseButton),
                            QStringLiteral("Закрыть"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(148, 150, 116, 30);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  Reload();
}

void TFormRecords::Reload() {
  const prefs::TResults results = prefs::LoadResults();
  // The level number is also the row, so the row headers must keep the order of the results, and
  // Levels must not exceed the three rows.
  for (int level = 0; level < prefs::Levels; ++level) {
    const prefs::TLevelResults& r = results[static_cast<std::size_t>(level)];
    // Zero best shots means no best win to show: 5 played, 0 won, 0 shots gives "5", "0", "—".
    const QString cells[3] = {QString::number(r.Played), QString::number(r.Won),
                              r.BestWinShots > 0 ? QString::number(r.BestWinShots) : QStringLiteral("—")};
    for (int column = 0; column < 3; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      item->setTextAlignment(Qt::AlignCenter);
      // The table takes ownership and deletes the item it replaces, so repeated reloads do not
      // leak.
      Table->setItem(level, column, item);
    }
  }
}
