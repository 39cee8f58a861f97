// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TMemo: the multi-line text field of the windows. Plain text only, so a
// peer's chat line is never read as markup; optionally limited in length.
// Its caret stops blinking a while after the player last used the field.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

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

  // A caret that blinks for ever wakes the processor twice a second while
  // the player does nothing. As on the desktops, it blinks for this long
  // after the field got the focus, a key or a click, then stays shown.
  static constexpr int BlinkTimeoutMs = 10000;
  void SetBlinkTimeout(int milliseconds) { BlinkTimeout_.setInterval(milliseconds); }
  // False once the caret stopped blinking, until the field is used again.
  bool CaretBlinking() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void BlinkAgain();
  void StopBlinking();

  void NoteChange(int position, int charsRemoved, int charsAdded);
  void EnforceMaxLength();

  int MaxLength_ = 0;
  int LastAddStart_ = 0;
  int LastAddEnd_ = 0;
  bool Enforcing_ = false;
  QTimer BlinkTimeout_;
  // The caret's blink time (the style hint) while this field stopped it;
  // 0 while it blinks as usual.
  int StoppedFlashTime_ = 0;
};
