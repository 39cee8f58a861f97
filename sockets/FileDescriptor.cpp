// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Closing an owned descriptor.
#include "FileDescriptor.h"

#include <unistd.h>

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    Handle_ = other.Release();
  }
  return *this;
}

void TFileDescriptor::Close() {
  // Not retried on EINTR: on Linux the descriptor is gone whatever close says.
  if (Handle_ != NoDescriptor) close(Handle_);
  Handle_ = NoDescriptor;
}

int TFileDescriptor::Release() {
  const int handle = Handle_;
  Handle_ = NoDescriptor;
  return handle;
}
