// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window's status line: a label that screen readers see as a status
// bar. Its accessible name is what was last said to the player (the status,
// and the chat lines that arrived with it), so that each change reaches the
// accessibility bus as a name change of a status bar, which screen readers
// speak wherever the focus is.
//
// Qt's bridge tells a name change without the new name: a screen reader
// asks for it when the event reaches it. Two changes in quick succession
// would both be read as the second, so what is said in one pass of the
// event loop goes out as one change, and changes are at least
// MinimumGap apart.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>

class QTimer;

class TStatusLine : public QLabel {
  Q_OBJECT

 public:
  explicit TStatusLine(QWidget* parent = nullptr);

  static constexpr int MinimumGapMs = 300;

  // Shows `status` and says it (only when it changed). `news` is the part
  // of it that tells what happened: of a status replaced before it was
  // said, only that part is said, before the newer status.
  void Show(const QString& status, const QString& news = QString());
  // Says `text` without showing it (a chat line: the chat log shows it).
  void Say(const QString& text);
  // What a screen reader was told last.
  QString Spoken() const { return Spoken_; }

 private:
  void Schedule();
  void Flush();

  QString Spoken_;
  // What is to be said, in order: chat lines, and statuses with their news.
  struct TItem {
    QString Text;
    QString News;
    bool Status = false;
  };
  QList<TItem> Pending_;
  QTimer* Flusher_;
  QElapsedTimer SinceSpoken_;
};

// Accessible interfaces for the status line, and a window role for the
// program's top-level windows (a plain widget would be a "filler").
// Installed once, before the first window is made.
void InstallWindowAccessibility();
