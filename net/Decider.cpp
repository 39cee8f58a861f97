// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The deciding thread and the hand-in.
#include "Decider.h"

TDecider::TDecider() : Thread_([this](std::stop_token stop) { Loop(stop); }) {}

TDecider::~TDecider() {
  Thread_.request_stop();  // wakes the wait below; the jthread joins
}

void TDecider::Hand(TThunk thunk, void* input) {
  if (std::this_thread::get_id() == Thread_.get_id()) {
    thunk(input);
    return;
  }
  TJob job{thunk, input};
  std::unique_lock<std::mutex> lock(Lock_);
  Queue_.push_back(&job);
  Handed_.notify_one();
  Decided_.wait(lock, [&job] { return job.Done; });
}

void TDecider::Loop(std::stop_token stop) {
  std::unique_lock<std::mutex> lock(Lock_);
  for (;;) {
    Handed_.wait(lock, stop, [this] { return !Queue_.empty(); });
    if (Queue_.empty()) return;  // asked to stop, nothing handed in
    TJob* job = Queue_.front();
    Queue_.pop_front();
    lock.unlock();
    job->Thunk(job->Input);
    lock.lock();
    job->Done = true;
    Decided_.notify_all();
  }
}
