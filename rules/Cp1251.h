// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1251, the 8-bit code page of every text the program sends, stores
// or posts. The user interface works in Unicode and converts at its boundary.
#pragma once

#include <string>
#include <string_view>

// UTF-8 to Windows-1251. A character that Windows-1251 lacks becomes '?';
// a malformed UTF-8 sequence becomes one '?' per bad byte. Nothing vanishes.
std::string Utf8ToCp1251(std::string_view utf8);

// Windows-1251 to UTF-8. The one unassigned byte, 0x98, becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);
