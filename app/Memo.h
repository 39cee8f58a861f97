// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TMemo: the multi-line text field of the windows. Plain text only, so a
// peer's chat line is never read as markup; optionally limited in length.
#pragma once

#include <QPlainTextEdit>

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // At most this many characters, a line break counting as the two
  // characters CR LF it goes out as; 0 means no limit. Enforced on every
  // change: typing, pasting, dropping and setting the text.
  void SetMaxLength(int maxLength);
  int MaxLength() const { return MaxLength_; }

  // The text exactly as the field holds it, line breaks as '\n', every other
  // character (a no-break space too) unchanged.
  QString Text() const;

  // Adds `text` as a new line (several lines if it holds line breaks) at the
  // end and scrolls to it.
  void AppendLine(const QString& text);

 private:
  void NoteChange(int position, int charsRemoved, int charsAdded);
  void EnforceMaxLength();

  int MaxLength_ = 0;
  int LastAddStart_ = 0;
  int LastAddEnd_ = 0;
  bool Enforcing_ = false;
};
