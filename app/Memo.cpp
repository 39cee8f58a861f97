// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line text field and its length limit.
#include "Memo.h"

#include <algorithm>

#include <QScrollBar>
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
