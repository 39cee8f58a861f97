// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The chat-log mailbox.
#include "Mailbox.h"

#include <chrono>

#include "TextBlock.h"

void TMailbox::WaitWhilePending(std::unique_lock<std::mutex>& lock) {
  while (MessagePending.load(std::memory_order_acquire) && !Released_) Taken_.wait_for(lock, Step_);
}

bool TMailbox::Post(const TBlock& block) {
  std::unique_lock<std::mutex> lock(Mutex_);
  WaitWhilePending(lock);  // one line at a time
  if (Released_) return false;
  ReceiveBuffer = block;
  MessagePending.store(true, std::memory_order_release);
  lock.unlock();
  if (OnPosted) OnPosted();
  lock.lock();
  WaitWhilePending(lock);
  return !MessagePending.load(std::memory_order_acquire);
}

bool TMailbox::Post(std::string_view text) { return Post(TextToBlock(text)); }

bool TMailbox::Take(const std::function<void(const std::string&)>& append) {
  if (!MessagePending.load(std::memory_order_acquire)) return false;
  {
    // Under the mutex, as every other touch of the slot: a new connection
    // (Open) may drop the line from another thread meanwhile; and the store
    // cannot fall between a waiting poster's test and its wait.
    std::lock_guard<std::mutex> guard(Mutex_);
    if (!MessagePending.load(std::memory_order_acquire)) return false;
    append(BlockToText(ReceiveBuffer));
    ReceiveBuffer.fill(0);
    MessagePending.store(false, std::memory_order_release);
  }
  Taken_.notify_all();
  return true;
}

void TMailbox::Release() {
  {
    std::lock_guard<std::mutex> guard(Mutex_);
    Released_ = true;
  }
  Taken_.notify_all();
}

void TMailbox::Open() {
  std::lock_guard<std::mutex> guard(Mutex_);
  Released_ = false;
  if (MessagePending.load(std::memory_order_acquire)) {
    ReceiveBuffer.fill(0);
    MessagePending.store(false, std::memory_order_release);
  }
}
