// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own lines that the game flow sends, posts, shows or compares,
// in Windows-1251. They are written in UTF-8 here and converted once, on
// first use; every such line of the program stands here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Texts {

// Wire words. Plain ASCII, identical in every code page.
inline constexpr const char* Greeting = "Vlm 1.0";
inline constexpr const char* CmdText = "TEXT";
inline constexpr const char* CmdMap = "MAP";
inline constexpr const char* CmdBomb = "BOMB";
inline constexpr const char* CmdExit = "EXIT";
// Another round on the same connection, offered and agreed with the same
// word. A copy that does not know it drops it as an unknown command.
inline constexpr const char* CmdAgain = "AGAIN";
// Between two copies of Velmora only (fair play, and resuming a broken
// game); never sent to any other copy.
inline constexpr const char* CmdFair = "FAIR";
inline constexpr const char* CmdPlain = "PLAIN";
inline constexpr const char* CmdCommit = "COMMIT";
inline constexpr const char* CmdAnswer = "ANSWER";
inline constexpr const char* CmdReveal = "REVEAL";
inline constexpr const char* CmdLink = "LINK";
inline constexpr const char* CmdResume = "RESUME";
inline constexpr const char* CmdAlive = "ALIVE";

// Chat-log lines of the network side (Windows-1251 bytes).
const std::string& PlayerReady();       // "С вами готов сыграть игрок..."
const std::string& OpponentLeft();      // "Оппонент вышел из игры."
const std::string& OpponentOffers();    // "Оппонент предложил начать..."
const std::string& GameBegun();         // "Игра начата..."
const std::string& YouLost();           // "К сожалению вы проиграли..."
const std::string& LoserPrefix();       // "Хреновый из тебя моряк, "
const std::string& LoserSuffix();       // "!  :)"
const std::string& ConnectionLost();    // the line shown when the peer vanishes without EXIT
const std::string& IllegalFleet();      // the opponent's fleet breaks the rules: the game does not start
const std::string& OpponentOffersAgain();  // "Оппонент предлагает сыграть ещё раз."
const std::string& FairGame();          // both sides are Velmora: the game is played fair
// Between two copies of Velmora the game outlives a broken connection for a
// while: "the connection broke, the game waits <seconds> s", then whether it
// came back.
std::string ConnectionBroken(int seconds);
const std::string& ConnectionResumed();
// "Оппонент сжульничал: <what>." — the round counts as the opponent's loss.
std::string OpponentCheated(std::string_view what);
// What was false, for the line above. `cell` names the cell shot at ("Д5").
std::string LieCommitment();
std::string LieIllegalFleet();
std::string LieAnswer(std::string_view cell, std::string_view given, std::string_view owed);
std::string LieImpossibleAnswer(std::string_view cell);
std::string LieMismatch(std::string_view cell);  // the same kind, other cells or another "last"
// A fair round's winner (or loser) did not show its fleet to be checked:
// the round counts as its loss. Within `seconds` of the round's end; before
// leaving; before offering another round.
std::string NoRevealIn(int seconds);
// The defender did not answer the shot at `cell` within `seconds`, though
// the connection stands (it is heard from): the round counts as its loss.
std::string NoAnswerIn(std::string_view cell, int seconds);
const std::string& LeftUnrevealed();
const std::string& AgainUnrevealed();
// The opponent's program is Velmora too, and yet this game follows the
// original protocol: both fleets cross the network whole.
const std::string& VelmoraButPlain();
// «Только честная игра» is on and this game is not fair: it does not start.
const std::string& NotFairNoStart();
// A cell as the players name it: the column's letter (А..К) and the row.
std::string CellName(int x, int y);
// What a shot did, as the lie above quotes it: "мимо", "попадание", "потоплен".
const std::string& ShotWord(int kind);
// A new round begins: the score of the connection (the player's own wins
// first) and who fires first.
std::string NewRound(int ownWins, int opponentWins, bool youFireFirst);

// Chat-log lines of the local player's own actions.
const std::string& StartRequested();    // "Отсылаем запрос начать игру..."
const std::string& AwaitingConsent();   // "Ожидаем согласия..."
const std::string& SendFailed();        // "Ошибка передачи..."
const std::string& OfferAgain();        // "Предлагаем сыграть ещё раз..."

// The computer opponent: its name, and the one line it greets with.
const std::string& ComputerName();      // "Компьютер"
const std::string& ComputerGreeting();  // "Привет! Удачной охоты."

// Finding a game on the LAN. The parts are Windows-1251 too (addresses are ASCII).
// The host's own line, never sent: "Ваш адрес для соперника: <addresses>, порт <port>",
// the addresses joined by ", " ("127.0.0.1" when there are none).
std::string HostAddressLine(const std::vector<std::string>& addresses, std::uint16_t port);
// A game in the joiner's list: "<host's name> — <address>".
std::string FoundGameLine(std::string_view name, std::string_view address);

}  // namespace Texts
