// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the benchmarks that run the real windows: a display (a
// virtual one when there is none), child processes with a line pipe, and
// the resident memory of a process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace appbench {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC: the same clock in every process

inline long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Without a display, runs this program again on a virtual one (never returns
// then). The windows are measured as an X server shows them.
inline void EnsureDisplay(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if ((display != nullptr && *display != '\0') || std::getenv("VELMORA_BENCH_NO_XVFB") != nullptr) return;
  std::vector<char*> args;
  std::string server = "-screen 0 1280x1024x24";
  args.push_back(const_cast<char*>("xvfb-run"));
  args.push_back(const_cast<char*>("-a"));
  args.push_back(const_cast<char*>("-s"));
  args.push_back(server.data());
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  setenv("VELMORA_BENCH_NO_XVFB", "1", 1);
  execvp("xvfb-run", args.data());
  std::fprintf(stderr, "%s: no display, and xvfb-run could not be started: %s\n", argv[0], std::strerror(errno));
  std::exit(1);
}

// A child process whose standard output is read line by line.
class TChild {
 public:
  TChild() = default;
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() { Stop(); }

  // Starts the program argv[0] with its arguments in `directory`, with
  // `environment` (NAME=value) added to this process's environment.
  bool Start(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<std::string>& environment = {}) {
    // Everything the child needs is made before the fork: after it, in a
    // process with threads, only plain system calls are safe.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    Pid_ = fork();
    if (Pid_ < 0) return false;
    if (Pid_ == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      if (chdir(directory.c_str()) != 0) _exit(126);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    close(pipeFds[1]);
    Out_ = pipeFds[0];
    return true;
  }

  // The next whole line, or false after `timeoutMs` or at the end of output.
  bool ReadLine(std::string& line, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto newline = Buffer_.find('\n');
      if (newline != std::string::npos) {
        line = Buffer_.substr(0, newline);
        Buffer_.erase(0, newline + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{Out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(Out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      Buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Drops every line already written.
  void Drain() {
    std::string line;
    while (ReadLine(line, 0)) {
    }
  }

  pid_t Pid() const { return Pid_; }

  void Stop() {
    if (Pid_ > 0) {
      kill(Pid_, SIGTERM);
      int status = 0;
      waitpid(Pid_, &status, 0);
      Pid_ = -1;
    }
    if (Out_ >= 0) close(Out_);
    Out_ = -1;
    Buffer_.clear();
  }

 private:
  pid_t Pid_ = -1;
  int Out_ = -1;
  std::string Buffer_;
};

// VmRSS of a process in bytes, 0 when unknown.
inline double ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib * 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The directory of this program, where the sibling programs of the build are found.
inline std::string BuildRoot() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<std::size_t>(n));
  self = self.substr(0, self.rfind('/'));    // .../bench
  return self.substr(0, self.rfind('/'));    // the build folder
}

}  // namespace appbench
