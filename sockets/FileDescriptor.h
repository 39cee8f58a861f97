// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of a descriptor (a socket, a file, a pipe end): whatever
// opened it hands it to a TFileDescriptor, which closes it when it goes.
#pragma once

// No descriptor; 0 is a valid one.
inline constexpr int NoDescriptor = -1;

class TFileDescriptor {
 public:
  TFileDescriptor() = default;
  // Takes `handle` over; a negative value (a failed open) is no descriptor.
  explicit TFileDescriptor(int handle) : Handle_(handle < 0 ? NoDescriptor : handle) {}
  ~TFileDescriptor() { Close(); }
  TFileDescriptor(TFileDescriptor&& other) noexcept : Handle_(other.Release()) {}
  TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Handle() const { return Handle_; }
  bool Valid() const { return Handle_ != NoDescriptor; }
  explicit operator bool() const { return Valid(); }

  void Close();
  int Release();  // gives up ownership without closing

 private:
  int Handle_ = NoDescriptor;
};
