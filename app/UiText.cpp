// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between the widgets' Unicode and core's Windows-1251 bytes.
#include "UiText.h"

#include "GameTypes.h"
#include "Texts.h"

#include "Cp1251.h"

namespace {

// Carries text both ways by way of UTF-8: ToUi decodes what core hands out, and FieldToCp1251 and
// ChatInputToCp1251 encode what the player typed. IsLineBreak is the shared test for a break in
// typed text, which a one-line field is cut at and chat input sends as CR LF. The other functions
// supply the fixed Russian texts and build cell descriptions from core's cell names. Nothing here
// keeps state between calls.
bool IsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

}  // namespace

QString ToUi(std::string_view cp1251) {
  const std::string utf8 = Cp1251ToUtf8(cp1251);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ChatLineToUi(std::string_view cp1251) {
  QString text = ToUi(cp1251);
  // The pair goes first: were lone CRs replaced before it, "a\r\nb" would become "a\n\nb" and show
  // an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

std::string FieldToCp1251(const QString& text) {
  // Stops at the first break or at the end of the text, so text without a break is kept whole and
  // text that starts with one gives an empty string.
  qsizetype end = 0;
  while (end < text.size() && !IsLineBreak(text[end])) ++end;
  return Utf8ToCp1251(text.left(end).toStdString());
}

std::string ChatInputToCp1251(const QString& text) {
  QString wire;
  wire.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!IsLineBreak(c)) {
      wire.append(c);
      continue;
    }
    // Steps over the LF of a CR LF pair, so "a\r\nb" goes out with one break and not two. The
    // bound is tested first because a CR may be the last character.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    wire.append(QStringLiteral("\r\n"));
  }
  return Utf8ToCp1251(wire.toStdString());
}

int ChatInputLength(const QString& text) {
  qsizetype length = text.size();
  for (QChar c : text) {
    if (IsLineBreak(c)) ++length;  // goes out as CR LF
  }
  return static_cast<int>(length);
}

QString CannotHostMessage() { return QStringLiteral("Не могу создать сервер!"); }

QString CannotJoinMessage() { return QStringLiteral("Не могу создать клиента!"); }

QString PortZeroMessage(const QString& settingsFile, std::uint32_t port) {
  return QStringLiteral("В файле настроек «%1» на четвёртой строке указан порт %2, а на нём играть нельзя. "
                        "Укажите там номер порта от 1 до 65535.")
      .arg(settingsFile)
      .arg(port);
}

QString NameDialogCaption() { return QStringLiteral("Имя игрока"); }

QString NameDialogPrompt() { return QStringLiteral("Введите, пожалуйста, своё имя:"); }

QString CancelText() { return QStringLiteral("Отмена"); }

QString AgainText() { return QStringLiteral("Ещё раз"); }

QString OwnBoardName() { return QStringLiteral("Ваше поле"); }

QString EnemyBoardName() { return QStringLiteral("Поле противника"); }

QString OwnBoardHelp() {
  return QStringLiteral("Стрелки: выбор клетки. До начала игры Enter или пробел берёт корабль и ставит его, "
                        "стрелки двигают взятый корабль, R поворачивает, Escape возвращает на место.");
}

QString EnemyBoardHelp() { return QStringLiteral("Стрелки: выбор клетки. Enter или пробел: выстрел."); }

QString SendButtonName() { return QStringLiteral("Послать"); }

QString ColumnName(int x) {
  // Row 1 serves only to get a valid cell. For x = 5 the name is "Д5", and its first character is
  // the column's letter; this works after decoding, when the letter is a single QChar.
  if (x < 1 || x > BoardSize) return QString();
  return CellName(x, 1).left(1);
}

QString CellName(int x, int y) {
  if (!OnBoard(x, y)) return QString();
  return ToUi(Texts::CellName(x, y));
}

QString CellStateText(TCellState state) {
  switch (state) {
    case TCellState::Water:
      return QStringLiteral("вода");
    case TCellState::Ship:
      return QStringLiteral("корабль");
    case TCellState::Hit:
      return QStringLiteral("ранен");
    case TCellState::Sunk:
      return QStringLiteral("убит");
    case TCellState::Miss:
      return QStringLiteral("мимо");
    case TCellState::Unknown:
      return QStringLiteral("не открыта");
    case TCellState::LandingHere:
      return QStringLiteral("корабль поднят, сюда можно поставить");
    case TCellState::RefusedHere:
      return QStringLiteral("корабль поднят, сюда нельзя");
  }
  // Reached only by a value outside the enumeration. Without a default case, the compiler can warn
  // when a new state has no text.
  return QString();
}

// Off the board the name is empty, so the result starts with the colon.
QString CellText(int x, int y, TCellState state) { return CellName(x, y) + QStringLiteral(": ") + CellStateText(state); }
