// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// THandOff: how another thread asks a window's thread to run a step. Post,
// from any thread, queues one run of the step on the target's thread (a run
// still queued when the target goes is dropped with it); posts that come
// while a run is queued and not yet started are taken by that run.
//
// What the poster wrote before Post is seen by the run: the flag below is
// exchanged by both, so the order is one that ThreadSanitizer sees too,
// although the queue itself is Qt's (not instrumented). Data handed over
// travels beside the post (a queue under a std::mutex, say), never inside
// the queued call.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <utility>

class THandOff {
 public:
  THandOff(QObject* target, std::function<void()> step) : Target_(target), Step_(std::move(step)) {}
  THandOff(const THandOff&) = delete;
  THandOff& operator=(const THandOff&) = delete;

  void Post() {
    if (Queued_.exchange(true)) return;  // the queued run has not read the state yet
    QMetaObject::invokeMethod(
        Target_,
        [this] {
          // Before the step reads the state, so a change after this posts
          // again. An exchange, not a store: it reads the flag as the last
          // skipped post left it, which makes that post's change visible here.
          Queued_.exchange(false);
          Step_();
        },
        Qt::QueuedConnection);
  }

 private:
  QObject* Target_;
  std::function<void()> Step_;
  std::atomic<bool> Queued_{false};
};
