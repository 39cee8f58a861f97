// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The deciding thread and the hand-in.
#include "Decider.h"

#include <chrono>

namespace {

// How long a side looks for what it waits on before it sleeps.
constexpr auto LookBeforeSleeping = std::chrono::microseconds(50);

template <class F>
bool LookFor(F ready) {
  const auto until = std::chrono::steady_clock::now() + LookBeforeSleeping;
  do {
    if (ready()) return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

}  // namespace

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
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Queue_.push_back(&job);
    Waiting_.fetch_add(1);
  }
  Handed_.notify_one();
  if (LookFor([&job] { return job.Done.load(); })) return;
  std::unique_lock<std::mutex> lock(Lock_);
  Decided_.wait(lock, [&job] { return job.Done.load(); });
}

void TDecider::Loop(std::stop_token stop) {
  std::unique_lock<std::mutex> lock(Lock_);
  for (;;) {
    if (Queue_.empty()) {
      lock.unlock();
      LookFor([this] { return Waiting_.load() > 0; });
      lock.lock();
    }
    Handed_.wait(lock, stop, [this] { return !Queue_.empty(); });
    if (Queue_.empty()) return;  // asked to stop, nothing handed in
    TJob* job = Queue_.front();
    Queue_.pop_front();
    Waiting_.fetch_sub(1);
    lock.unlock();
    job->Thunk(job->Input);
    lock.lock();
    job->Done.store(true);
    Decided_.notify_all();
  }
}
