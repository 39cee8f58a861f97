// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TDecider: the one thread that decides a game. Every input of the game
// (the player's action, a message the connection's thread read, a bound
// that ran out) is handed to it and run there, one at a time, in the order
// they came; the thread that handed it in waits until it is decided and
// takes its answer. Nothing else runs there, and nothing there waits on
// the user interface, so a hand-in waits at most as long as the inputs
// before it and its own send. Both sides look a few microseconds before
// they sleep, so that a game's quick exchanges (a shot, its answer) do not
// pay a sleeping thread's wake-up each time; idle, both sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

class TDecider {
 public:
  TDecider();
  // Only once nothing is handed in any more.
  ~TDecider();
  TDecider(const TDecider&) = delete;
  TDecider& operator=(const TDecider&) = delete;

  // Runs `input` on the deciding thread and returns what it returned, once
  // it has run. On the deciding thread itself it runs at once.
  template <class F>
  auto Decide(F&& input) -> std::invoke_result_t<F&> {
    using TResult = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<TResult>) {
      Hand(&Call<F>, &input);
    } else {
      struct TWithResult {
        F* Input;
        std::optional<TResult> Result;
        void operator()() { Result.emplace((*Input)()); }
      } job{&input, std::nullopt};
      Hand(&Call<TWithResult>, &job);
      return std::move(*job.Result);
    }
  }

 private:
  using TThunk = void (*)(void*);
  template <class F>
  static void Call(void* input) {
    (*static_cast<std::remove_reference_t<F>*>(input))();
  }
  struct TJob {
    TThunk Thunk;
    void* Input;
    std::atomic<bool> Done{false};
  };
  void Hand(TThunk thunk, void* input);
  void Loop(std::stop_token stop);

  std::mutex Lock_;
  std::condition_variable_any Handed_;
  std::condition_variable Decided_;
  std::deque<TJob*> Queue_;  // under Lock_
  // Inputs handed in and not yet taken: the deciding thread looks at it a
  // moment before it sleeps, as a hander looks at its input's Done.
  std::atomic<int> Waiting_{0};
  std::jthread Thread_;      // last: it starts once the rest is made
};
