// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a connect under way.
#include "ConnectingDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FormTools.h"
#include "UiText.h"

// Builds a fixed-size, application-modal window with a label naming the address and a cancel
// button. The button only rejects the dialog; nothing here touches the connection, so whoever
// shows the dialog has to act on the rejection. The size is taken last, once the layout can give a
// hint, and is at least 260 pixels wide.
TConnectingDialog::TConnectingDialog(const QString& address, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("ConnectingDialog"));
  setWindowTitle(QString::fromLatin1(ProgramTitle));
  setWindowModality(Qt::ApplicationModal);
  Label1 = new QLabel(this);
  Label1->setTextFormat(Qt::PlainText);  // the address as typed, never markup
  Label1->setText(QStringLiteral("Соединение с %1...").arg(address));
  BitBtn1 = new QPushButton(StockIcon(QStyle::SP_DialogCancelButton, QStyle::SP_DialogCancelButton),
                            CancelText(), this);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
  setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}
