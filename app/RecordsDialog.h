// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The results against the computer, level by level: games played, games won
// and the best win (the fewest shots). Read from the XDG data folder each
// time the window opens; reached from the main window's «Рекорды».
#pragma once

#include <QDialog>

class QTableWidget;
class QPushButton;

class TFormRecords : public QDialog {
  Q_OBJECT

 public:
  explicit TFormRecords(QWidget* parent = nullptr);

  QTableWidget* Table;
  QPushButton* BitBtn1;  // "Закрыть"

  // Fills the table from the results file.
  void Reload();
};
