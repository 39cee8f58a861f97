// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the three windows share: stock button icons, centring on the
// screen, and the two kinds of message box.
#pragma once

#include <QIcon>
#include <QStyle>

class QString;
class QWidget;

// The style's icon of `kind`, or of `fallback` when the style has none.
QIcon StockIcon(QStyle::StandardPixmap kind, QStyle::StandardPixmap fallback);

// Places a top-level window in the middle of its screen.
void CentreOnScreen(QWidget* window);

// A message box with one text and an OK button, modal; returns when closed.
void ShowMessage(QWidget* parent, const QString& text);

// The report of an error that ended an action: a message box with the
// error's text, modal; returns when closed.
void ShowErrorReport(QWidget* parent, const QString& text);

// The caption of the message boxes: the program's name.
inline constexpr const char* ProgramTitle = "Velmora";
