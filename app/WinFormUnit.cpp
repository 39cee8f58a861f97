// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The victory dialog.
#include "WinFormUnit.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "FormTools.h"
#include "Pictures.h"

// Builds the dialog once with fixed geometry and prepares it again each time it goes from hidden
// to shown. The label and the button are children of the dialog, which deletes them. The
// constructor leaves this pointer alone, so it stays null until other code sets it.
TFormWin* FormWin = nullptr;

TFormWin::TFormWin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FormWin"));
  setWindowTitle(QStringLiteral("You Win!"));
  setFixedSize(270, 248);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 256, 204);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(VictoryPicture());
  // What the picture shows, for a screen reader, which cannot see it.
  Image1->setAccessibleName(QStringLiteral("Победа! Весь флот противника потоплен."));

  BitBtn1 = new QPushButton(StockIcon(QStyle::SP_DialogOkButton, QStyle::SP_DialogOkButton),
                            QStringLiteral("&ОК"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(96, 216, 80, 30);
  BitBtn1->setDefault(true);
  // accept hides the dialog and ends a modal exec with the Accepted result.
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormWin::setVisible(bool visible) {
  // Both show and exec come through here. Placing and focusing happen before the base call, so the
  // window appears already centred; a repeated call while it is visible does not move it.
  if (visible && !isVisible()) {
    CentreOnScreen(this);
    BitBtn1->setFocus();
  }
  QDialog::setVisible(visible);
}
