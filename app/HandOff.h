// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// THandOff: how another thread asks a window's thread to run a step. Post,
// from any thread, queues one run of the step on the thread the hand-off
// was made on (a run still queued when the hand-off goes, with the window
// that owns it, is dropped); posts that come while a run is queued and not
// yet started are taken by that run.
//
// What the poster wrote before Post is seen by the run: the flag below is
// exchanged by both, so the order is one that ThreadSanitizer sees too,
// although the queue itself is Qt's (not instrumented). So nothing of ours
// travels inside Qt's queue: the run is a slot called by name, with no
// functor or argument that the poster would write and the run read; data
// handed over waits beside the post (a queue under a std::mutex, say).
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class THandOff : public QObject {
  Q_OBJECT

 public:
  // With the window as `parent`, the hand-off (and any run still queued)
  // goes with it.
  explicit THandOff(std::function<void()> step, QObject* parent = nullptr);

  // Any thread.
  void Post();

 private slots:
  void Run();

 private:
  std::function<void()> Step_;
  std::atomic<bool> Queued_{false};
};
