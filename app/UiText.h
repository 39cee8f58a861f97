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

// ---- the boards for the keyboard and for screen readers ----------------------

// The boards' accessible names: "Ваше поле", "Поле противника".
QString OwnBoardName();
QString EnemyBoardName();
// What the keys do on each board, as the boards' accessible descriptions.
QString OwnBoardHelp();
QString EnemyBoardHelp();
// The accessible name of the chat's send button, which shows no text: "Послать".
QString SendButtonName();

// A cell as players name it: the column's letter (А Б В Г Д Е Ж З И К, no Й)
// and the row's number, "Д5" for (5, 5). Empty off the board.
QString CellName(int x, int y);
QString ColumnName(int x);  // "А" .. "К"

// What is known of a cell, as a screen reader says it after the cell's name.
enum class TCellState {
  Water,         // "вода": own board, nothing there
  Ship,          // "корабль": an own ship, or the opponent's shown at the end
  Hit,           // "ранен": a hit cell of a ship still afloat
  Sunk,          // "убит": a cell of a sunk ship
  Miss,          // "мимо": a known cell without a ship
  Unknown,       // "не открыта": the opponent's cell not learned yet
  LandingHere,   // "корабль поднят, сюда можно поставить": a ship being moved would land here
  RefusedHere,   // "корабль поднят, сюда нельзя": ... and may not
};
QString CellStateText(TCellState state);
// "Д5: ранен".
QString CellText(int x, int y, TCellState state);
