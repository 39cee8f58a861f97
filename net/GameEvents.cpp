// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The event queue: tickets heard in their order, by one listener at a time.
#include "GameEvents.h"

#include <utility>

void TEventQueue::SetListener(TGameEventListener listener) {
  std::lock_guard<std::mutex> lock(Lock_);
  Listener_ = std::move(listener);
}

TEventQueue::TTicket TEventQueue::Reserve() {
  std::lock_guard<std::mutex> lock(Lock_);
  return Next_++;
}

void TEventQueue::Publish(TTicket ticket, std::vector<TGameEvent> events) {
  std::unique_lock<std::mutex> lock(Lock_);
  if (Delivering_ || ticket != Delivered_) {
    // Whoever delivers, now or once the tickets before this one are in,
    // takes it when its turn comes.
    Ready_.emplace(ticket, std::move(events));
    return;
  }
  Delivering_ = true;
  std::vector<TGameEvent> run = std::move(events);
  for (;;) {
    ++Delivered_;
    TGameEventListener listener = Listener_;
    // The listener runs unlocked: it may post elsewhere, or publish again.
    lock.unlock();
    if (listener)
      for (const TGameEvent& event : run) listener(event);
    lock.lock();
    const auto next = Ready_.find(Delivered_);
    if (next == Ready_.end()) break;
    run = std::move(next->second);
    Ready_.erase(next);
  }
  Delivering_ = false;
}

void TEventQueue::Emit(TGameEvent event) {
  std::vector<TGameEvent> events;
  events.push_back(std::move(event));
  Publish(Reserve(), std::move(events));
}
