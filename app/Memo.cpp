// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line text field and its length limit.
#include "Memo.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "UiText.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
  connect(document(), &QTextDocument::contentsChange, this, &TMemo::NoteChange);
  connect(this, &QPlainTextEdit::textChanged, this, &TMemo::EnforceMaxLength);
  BlinkTimeout_.setSingleShot(true);
  BlinkTimeout_.setInterval(BlinkTimeoutMs);
  connect(&BlinkTimeout_, &QTimer::timeout, this, &TMemo::StopBlinking);
}

TMemo::~TMemo() {
  if (StoppedFlashTime_ != 0) QGuiApplication::styleHints()->setCursorFlashTime(StoppedFlashTime_);
}

// The blink time is the application's one style hint: only the field with
// the focus blinks, and it gives the hint back when it loses the focus (or
// goes), so every other field blinks as usual.
bool TMemo::CaretBlinking() const { return StoppedFlashTime_ == 0; }

void TMemo::StopBlinking() {
  if (!hasFocus() || StoppedFlashTime_ != 0) return;
  QStyleHints* hints = QGuiApplication::styleHints();
  if (hints->cursorFlashTime() == 0) return;  // it never blinked
  StoppedFlashTime_ = hints->cursorFlashTime();
  hints->setCursorFlashTime(0);  // the caret stays shown
}

void TMemo::BlinkAgain() {
  if (StoppedFlashTime_ != 0) {
    QGuiApplication::styleHints()->setCursorFlashTime(StoppedFlashTime_);
    StoppedFlashTime_ = 0;
  }
  if (hasFocus()) {
    BlinkTimeout_.start();
  } else {
    BlinkTimeout_.stop();
  }
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  BlinkAgain();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  BlinkAgain();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  BlinkAgain();
  QPlainTextEdit::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  BlinkAgain();
  QPlainTextEdit::inputMethodEvent(event);
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  BlinkAgain();
  QPlainTextEdit::mousePressEvent(event);
}

void TMemo::SetMaxLength(int maxLength) {
  MaxLength_ = maxLength;
  LastAddStart_ = 0;
  LastAddEnd_ = static_cast<int>(document()->toRawText().size());
  EnforceMaxLength();
}

QString TMemo::Text() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

void TMemo::AppendLine(const QString& text) {
  appendPlainText(text);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TMemo::NoteChange(int position, int, int charsAdded) {
  LastAddStart_ = position;
  LastAddEnd_ = position + charsAdded;
}

// Cuts what the last change added, from its end backwards, until the text
// fits: the characters typed or pasted beyond the limit are refused, the
// text already there stays.
void TMemo::EnforceMaxLength() {
  if (MaxLength_ <= 0 || Enforcing_) return;
  const QString raw = document()->toRawText();
  int over = ChatInputLength(raw) - MaxLength_;
  if (over <= 0) return;

  const int size = static_cast<int>(raw.size());
  int end = std::clamp(LastAddEnd_, 0, size);
  int start = std::clamp(LastAddStart_, 0, end);
  if (end == start) {  // nothing added to cut: cut the end of the text
    end = size;
    start = 0;
  }
  int cut = end;
  while (cut > start && over > 0) {
    --cut;
    over -= raw[cut] == QChar::ParagraphSeparator || raw[cut] == QChar::LineSeparator ? 2 : 1;
  }
  if (cut > 0 && raw[cut].isLowSurrogate() && raw[cut - 1].isHighSurrogate()) --cut;

  Enforcing_ = true;
  QTextCursor cursor(document());
  cursor.setPosition(cut);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  Enforcing_ = false;
  LastAddStart_ = LastAddEnd_ = cut;
  if (over > 0) EnforceMaxLength();  // still too long: cut from the end
}
