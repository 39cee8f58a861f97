// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one-slot chat-log mailbox between a network thread and the user
// interface: ReceiveBuffer holds one line while MessagePending is raised.
//
// The network thread posts a line and waits until the user interface has
// taken it, so lines reach the chat log one at a time and in order. The wait
// is a condition variable with steps of at most 500 ms; a take wakes the
// poster at once. Closing a connection releases every wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "GameTypes.h"

class TMailbox {
 public:
  // The poster looks again at least this often (a take wakes it at once).
  explicit TMailbox(std::chrono::milliseconds step = std::chrono::milliseconds(500)) : Step_(step) {}

  // Called (from the posting thread) right after a line was posted, so that
  // the taking side can take it without waiting for its next timer tick.
  std::function<void()> OnPosted;

  // Posting side, network thread only: puts one line in and returns once it
  // has been taken (true), or once the mailbox was released (false; a line
  // posted after the release is dropped).
  bool Post(const TBlock& block);
  bool Post(std::string_view text);

  // Taking side, user-interface thread: if a line is pending, hands its text
  // to `append`, fills ReceiveBuffer with zeros, lowers MessagePending and
  // returns true (the caller then beeps).
  bool Take(const std::function<void(const std::string&)>& append);

  // A connection is closing: every wait returns, later posts are dropped. A
  // line already in the slot stays there to be taken.
  void Release();
  // A new connection begins: a line left over from the last one is dropped,
  // and posts are accepted again.
  void Open();

  bool Pending() const { return MessagePending.load(std::memory_order_acquire); }

  // The slot. Written by the poster only while MessagePending is false, read
  // and cleared by the taker only while it is true (release/acquire).
  TBlock ReceiveBuffer{};
  std::atomic<bool> MessagePending{false};

 private:
  void WaitWhilePending(std::unique_lock<std::mutex>& lock);

  const std::chrono::milliseconds Step_;
  std::mutex Mutex_;
  std::condition_variable Taken_;
  bool Released_ = false;  // guarded by Mutex_
};
