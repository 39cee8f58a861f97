// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text <-> 256-byte block.
#include "TextBlock.h"

#include <algorithm>
#include <cstring>

// Fits text into a fixed block by cutting and zero filling, and reads it back up to the first zero
// byte, so a text with a zero byte inside comes back shortened.
void TextToBlock(std::string_view text, TBlock& block) {
  const std::size_t n = std::min(text.size(), BlockSize);
  // An empty view may hold a null pointer, which memcpy must not get.
  if (n > 0) std::memcpy(block.data(), text.data(), n);
  std::memset(block.data() + n, 0, BlockSize - n);
}

TBlock TextToBlock(std::string_view text) {
  TBlock block;
  TextToBlock(text, block);
  return block;
}

std::string BlockToText(const TBlock& block) {
  const void* zero = std::memchr(block.data(), 0, BlockSize);
  const std::size_t n =
      zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - block.data()) : BlockSize;
  return std::string(reinterpret_cast<const char*>(block.data()), n);
}
