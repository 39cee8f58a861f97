// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The text boundary of the windows. Core keeps every text as Windows-1251
// bytes; the widgets work in Unicode. Texts are converted here and nowhere else.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// Windows-1251 bytes to a widget text, unchanged otherwise.
QString ToUi(std::string_view cp1251);

// A chat-log line to a widget text: CR LF, a lone LF and a lone CR all break
// the line, so a received line with line breaks shows as several lines.
QString ChatLineToUi(std::string_view cp1251);

// What the player typed into a one-line field (a dialog) to Windows-1251.
// The text ends at its first line break, as in a one-line edit field, so
// that a pasted line break never reaches the settings file or the peer.
std::string FieldToCp1251(const QString& text);

// The chat input to Windows-1251: every line break becomes CR LF.
std::string ChatInputToCp1251(const QString& text);

// The length of the chat input as it goes out: characters, with each line
// break counted as the two characters CR LF.
int ChatInputLength(const QString& text);

// The message boxes of the main window when a connection cannot be set up.
QString CannotHostMessage();  // "Не могу создать сервер!"
QString CannotJoinMessage();  // "Не могу создать клиента!"

// The message box when the settings file's port is 0 once its low 16 bits
// are taken (0, 65536, ...): no game can be hosted or joined on it.
QString PortZeroMessage(const QString& settingsFile, std::uint32_t port);

// The name dialog of the host, join and computer-game flows.
QString NameDialogCaption();  // "Имя игрока"
QString NameDialogPrompt();   // "Введите, пожалуйста, своё имя:"

// The label of the buttons that give up an action or a game.
QString CancelText();  // "Отмена"
// The game window's button that offers another round.
QString AgainText();  // "Ещё раз"
