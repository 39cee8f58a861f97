// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of the program's own lines to Windows-1251, once each.
#include "Texts.h"

#include "Cp1251.h"

namespace Texts {

// Builds Windows-1251 lines from UTF-8 literals and joins them with the caller's values. The fixed
// wording sits in function-local statics, which the language initialises safely even when threads
// race, so no set-up call or call order is needed. The macro's functions return a reference to
// that shared text, while lines with a number, cell or name are put together afresh and returned
// by value. Numbers and ASCII punctuation go in directly because their bytes are the same in both
// encodings; text arguments are appended unconverted, so they must already be Windows-1251.
#define VELMORA_TEXT(Name, Utf8)                               \
  const std::string& Name() {                                  \
    static const std::string text = Utf8ToCp1251(Utf8);        \
    return text;                                               \
  }

// The reference stays valid until static objects are destroyed at exit, so a caller can hold it
// without a copy. Where an entry has several quoted pieces, they join into one literal, and commas
// inside the quotes do not split the macro's arguments.
VELMORA_TEXT(PlayerReady, "С вами готов сыграть игрок...")
VELMORA_TEXT(OpponentLeft, "Оппонент вышел из игры.")
VELMORA_TEXT(OpponentOffers, "Оппонент предложил начать...")
VELMORA_TEXT(GameBegun, "Игра начата...")
VELMORA_TEXT(YouLost, "К сожалению вы проиграли...")
VELMORA_TEXT(LoserPrefix, "Хреновый из тебя моряк, ")
VELMORA_TEXT(LoserSuffix, "!  :)")
VELMORA_TEXT(ConnectionLost, "Связь с оппонентом потеряна.")
VELMORA_TEXT(IllegalFleet,
             "Оппонент прислал флот не по правилам (нужны 10 кораблей: 4, 3, 3, 2, 2, 2, 1, 1, 1, 1 клеток, "
             "не касаясь друг друга). Игра не начнётся; «Отмена» — выход.")
VELMORA_TEXT(OpponentOffersAgain, "Оппонент предлагает сыграть ещё раз.")
VELMORA_TEXT(OfferAgain, "Предлагаем сыграть ещё раз...")
VELMORA_TEXT(FairGame,
             "Честная игра: у оппонента тоже Velmora. Флоты не пересылаются, каждый выстрел оценивает "
             "его защитник; в конце флоты открываются и проверяются.")
VELMORA_TEXT(ConnectionResumed, "Связь восстановлена: игра продолжается с того же места.")
VELMORA_TEXT(StartRequested, "Отсылаем запрос начать игру...")
VELMORA_TEXT(AwaitingConsent, "Ожидаем согласия...")
VELMORA_TEXT(SendFailed, "Ошибка передачи...")
VELMORA_TEXT(ComputerName, "Компьютер")
VELMORA_TEXT(ComputerGreeting, "Привет! Удачной охоты.")
VELMORA_TEXT(VelmoraButPlain,
             "У оппонента тоже Velmora, но эта игра идёт по обычным правилам: флоты пересылаются целиком, "
             "и программа оппонента видит ваш флот.")
VELMORA_TEXT(NotFairNoStart,
             "Включено «Только честная игра», а эта игра не честная: она не начнётся. "
             "Писать в чат можно; «Отмена» — выход.")
VELMORA_TEXT(LeftUnrevealed, "Оппонент вышел, не показав свой флот для проверки.")
VELMORA_TEXT(AgainUnrevealed, "Оппонент предложил новый раунд, не показав свой флот для проверки.")

namespace {
// The pieces of the lines below.
VELMORA_TEXT(YourAddressIs, "Ваш адрес для соперника: ")
VELMORA_TEXT(PortIs, ", порт ")
VELMORA_TEXT(NameAddressDash, " — ")
}  // namespace

#undef VELMORA_TEXT

// The endings bring their own comma and full stop: NewRound(2, 1, true) gives "Новая партия. Счёт
// 2:1, вы стреляете первым."
std::string NewRound(int ownWins, int opponentWins, bool youFireFirst) {
  static const std::string head = Utf8ToCp1251("Новая партия. Счёт ");
  static const std::string you = Utf8ToCp1251(", вы стреляете первым.");
  static const std::string them = Utf8ToCp1251(", первым стреляет оппонент.");
  return head + std::to_string(ownWins) + ":" + std::to_string(opponentWins) + (youFireFirst ? you : them);
}

std::string ConnectionBroken(int seconds) {
  static const std::string head = Utf8ToCp1251("Связь с оппонентом прервалась. Игра ждёт его возвращения ещё ");
  static const std::string tail = Utf8ToCp1251(" с; «Отмена» — выход.");
  return head + std::to_string(seconds) + tail;
}

std::string NoRevealIn(int seconds) {
  static const std::string head = Utf8ToCp1251("Оппонент не показал свой флот для проверки за ");
  static const std::string tail = Utf8ToCp1251(" с.");
  return head + std::to_string(seconds) + tail;
}

std::string NoAnswerIn(std::string_view cell, int seconds) {
  static const std::string head = Utf8ToCp1251("Оппонент не ответил на выстрел в ");
  static const std::string in = Utf8ToCp1251(" за ");
  static const std::string tail = Utf8ToCp1251(" с.");
  return head + std::string(cell) + in + std::to_string(seconds) + tail;
}

// The full stop is added here, so the Lie lines that serve as `what` begin in lower case and end
// without one.
std::string OpponentCheated(std::string_view what) {
  static const std::string head = Utf8ToCp1251("Оппонент сжульничал: ");
  std::string line = head;
  line += what;
  line += '.';
  return line;
}

std::string LieCommitment() {
  static const std::string text = Utf8ToCp1251("открытый в конце флот не тот, что был загадан в начале");
  return text;
}

std::string LieIllegalFleet() {
  static const std::string text = Utf8ToCp1251("открытый в конце флот не по правилам");
  return text;
}

// The given answer comes before the owed one: cell "Д5", "мимо" and "попадание" give "на выстрел в
// Д5 ответил «мимо», а по его флоту — «попадание»".
std::string LieAnswer(std::string_view cell, std::string_view given, std::string_view owed) {
  static const std::string head = Utf8ToCp1251("на выстрел в ");
  static const std::string answered = Utf8ToCp1251(" ответил «");
  static const std::string fleetSays = Utf8ToCp1251("», а по его флоту — «");
  static const std::string tail = Utf8ToCp1251("»");
  std::string line = head;
  line += cell;
  line += answered;
  line += given;
  line += fleetSays;
  line += owed;
  line += tail;
  return line;
}

namespace {
// The opening that the next two functions share; they extend it with +, which makes a new string
// and leaves this one unchanged.
const std::string& AnswerToShotAt() {
  static const std::string text = Utf8ToCp1251("ответ на выстрел в ");
  return text;
}
}  // namespace

std::string LieImpossibleAnswer(std::string_view cell) {
  static const std::string tail = Utf8ToCp1251(" невозможен ни при каком флоте");
  return AnswerToShotAt() + std::string(cell) + tail;
}

std::string LieMismatch(std::string_view cell) {
  static const std::string tail = Utf8ToCp1251(" не сходится с его флотом");
  return AnswerToShotAt() + std::string(cell) + tail;
}

std::string CellName(int x, int y) {
  static const std::string letters = Utf8ToCp1251("АБВГДЕЖЗИК");  // one byte each
  // Must come before the lookup: x = 0 would become a huge index and make substr throw, and x = 11
  // would give a name with no letter.
  if (x < 1 || x > 10 || y < 1 || y > 10) return "?";
  // After conversion x - 1 is a byte index: CellName(5, 10) takes byte 4 and gives "Д10". On the
  // UTF-8 text, with two bytes a letter, it would cut letters in half.
  return letters.substr(static_cast<std::size_t>(x - 1), 1) + std::to_string(y);
}

const std::string& ShotWord(int kind) {
  static const std::string miss = Utf8ToCp1251("мимо");
  static const std::string hit = Utf8ToCp1251("попадание");
  static const std::string sunk = Utf8ToCp1251("потоплен");
  // The numbers follow TShotKind, 0 for a miss and 1 for a hit; any other value, not just 2, reads
  // as sunk.
  return kind == 0 ? miss : kind == 1 ? hit : sunk;
}

std::string HostAddressLine(const std::vector<std::string>& addresses, std::uint16_t port) {
  std::string line = YourAddressIs();
  if (addresses.empty()) line += "127.0.0.1";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // The separator goes before every address but the first, so a single address gets no stray
    // comma.
    if (i > 0) line += ", ";
    line += addresses[i];
  }
  line += PortIs();
  line += std::to_string(port);
  return line;
}

std::string FoundGameLine(std::string_view name, std::string_view address) {
  std::string line(name);
  line += NameAddressDash();
  line += address;
  return line;
}

}  // namespace Texts
