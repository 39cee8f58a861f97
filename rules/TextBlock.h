// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Texts in 256-byte blocks: the form in which every text crosses the
// connection and the chat-log mailbox. Bytes are copied as they are.
#pragma once

#include <string>
#include <string_view>

#include "GameTypes.h"

// The text's bytes from byte 0 on, cut to 256 bytes, the rest filled with 0x00.
TBlock TextToBlock(std::string_view text);
void TextToBlock(std::string_view text, TBlock& block);

// The bytes up to the first 0x00, or all 256 when there is none.
std::string BlockToText(const TBlock& block);
