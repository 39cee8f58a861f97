// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Stock icons, centring and message boxes for the windows.
#include "FormTools.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

// Helpers that take icons from the application's current style, centre windows and show modal
// message boxes. Both kinds of box go through ShowBox and differ in their icon alone.
QIcon StockIcon(QStyle::StandardPixmap kind, QStyle::StandardPixmap fallback) {
  QIcon icon = QApplication::style()->standardIcon(kind);
  if (icon.isNull()) icon = QApplication::style()->standardIcon(fallback);
  return icon;
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  // Without any screen the window stays where it is.
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  // The screen's own offset is added because, with several screens, its corner need not be at (0,
  // 0).
  window->move(area.x() + (area.width() - window->width()) / 2,
               area.y() + (area.height() - window->height()) / 2);
}

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromUtf8(ProgramTitle), text, QMessageBox::Ok, parent);
  // Plain text keeps Qt from reading markup into a message that happens to contain tags.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::NoIcon, text); }

void ShowErrorReport(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, text);
}
