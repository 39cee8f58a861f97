// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TFormWin, the victory dialog: the victory picture and an OK button, shown
// modally by the winning shot.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TFormWin : public QDialog {
  Q_OBJECT

 public:
  explicit TFormWin(QWidget* parent = nullptr);

  QLabel* Image1;
  QPushButton* BitBtn1;

  void setVisible(bool visible) override;
};

// The program's one victory dialog, created at start-up.
extern TFormWin* FormWin;
