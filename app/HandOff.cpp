// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off to a window's thread.
#include "HandOff.h"

#include <utility>

THandOff::THandOff(std::function<void()> step, QObject* parent) : QObject(parent), Step_(std::move(step)) {}

void THandOff::Post() {
  if (Queued_.exchange(true)) return;  // the queued run has not read the state yet
  QMetaObject::invokeMethod(this, "Run", Qt::QueuedConnection);
}

void THandOff::Run() {
  // Before the step reads the state, so a change after this posts again.
  // An exchange, not a store: it reads the flag as the last skipped post
  // left it, which makes that post's change visible here.
  Queued_.exchange(false);
  Step_();
}
