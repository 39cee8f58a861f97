// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TConnectingDialog: shown while a join's connect is under way (it may take
// up to ten seconds when the host does not answer): it says to which address
// the program connects and lets the player give up.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TConnectingDialog : public QDialog {
  Q_OBJECT

 public:
  TConnectingDialog(const QString& address, QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* BitBtn1;  // "Отмена": give up
};
