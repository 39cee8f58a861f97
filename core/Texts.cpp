// Conversion of the program's own texts to Windows-1251, once each.
#include "Texts.h"

#include "Cp1251.h"

namespace Texts {

#define VELMORA_TEXT(Name, Utf8)                          \
  const std::string& Name() {                             \
    static const std::string* const text = new std::string(Utf8ToCp1251(Utf8)); \
    return *text;                                         \
  }

// The strings live for the whole process (never destroyed), so a network
// thread still finishing at exit never reads a destroyed string.
VELMORA_TEXT(PlayerReady, "С вами готов сыграть игрок...")
VELMORA_TEXT(OpponentLeft, "Оппонент вышел из игры.")
VELMORA_TEXT(OpponentOffers, "Оппонент предложил начать...")
VELMORA_TEXT(GameBegun, "Игра начата...")
VELMORA_TEXT(YouLost, "К сожалению вы проиграли...")
VELMORA_TEXT(LoserPrefix, "Хреновый из тебя моряк, ")
VELMORA_TEXT(LoserSuffix, "!  :)")
VELMORA_TEXT(ConnectionLost, "Связь с оппонентом потеряна.")

#undef VELMORA_TEXT

}  // namespace Texts
