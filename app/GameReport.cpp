// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window's model: the turn, the round's end, the status line, the
// counts and the round's summary.
#include "GameReport.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "Cp1251.h"
#include "Shots.h"
#include "Texts.h"

namespace {

// Texts gives the cell's name in code page 1251, while the report's strings are UTF-8, hence the
// conversion.
std::string Cell(const TGameEvent& event) { return Cp1251ToUtf8(Texts::CellName(event.X, event.Y)); }

std::string Num(long long n) { return std::to_string(n); }

// "m:ss".
std::string MinutesSeconds(long long seconds) {
  // Seconds below ten get a leading zero: 65 becomes "1:05".
  const long long s = seconds % 60;
  return Num(seconds / 60) + (s < 10 ? ":0" : ":") + Num(s);
}

std::string Join(const std::vector<std::string>& parts, std::string_view between) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

}  // namespace

std::string TGameReport::DecksText(int size) { return size == 1 ? "1 палуба" : Num(size) + " палубы"; }

// Lists the fleet from the longest ships to the shortest, one digit per ship. Within a size the
// sunk ones come first: with sunkBySize[3] at 1, the first "3" is struck out and the other threes
// stay plain.
std::string TGameReport::FleetRichText(const std::array<int, 5>& sunkBySize) {
  std::vector<std::string> ships;
  for (int size = 4; size >= 1; --size) {
    for (int k = 0; k < ShipsOfLength[static_cast<std::size_t>(size)]; ++k) {
      const bool sunk = k < sunkBySize[static_cast<std::size_t>(size)];
      // Struck out and greyed: a strike alone is hard to see on a digit.
      ships.push_back(sunk ? "<s><font color=\"gray\">" + Num(size) + "</font></s>" : Num(size));
    }
  }
  return Join(ships, " ");
}

// The same fleet in words, without markup. The part about sunk ships is left out while there are
// none, and "нет" stands for an empty list of ships afloat.
std::string TGameReport::FleetPlainText(const std::array<int, 5>& sunkBySize) {
  std::vector<std::string> sunk, afloat;
  for (int size = 4; size >= 1; --size) {
    for (int k = 0; k < ShipsOfLength[static_cast<std::size_t>(size)]; ++k)
      (k < sunkBySize[static_cast<std::size_t>(size)] ? sunk : afloat).push_back(Num(size));
  }
  std::string text = "на плаву: " + (afloat.empty() ? std::string("нет") : Join(afloat, ", "));
  if (!sunk.empty()) text += "; потоплены: " + Join(sunk, ", ");
  return text;
}

void TGameReport::BeginGame(bool waitingForJoiner, bool ownTurn) {
  *this = TGameReport();
  WaitingForJoiner_ = waitingForJoiner;
  OwnTurn_ = ownTurn;
  Compose();
}

void TGameReport::BeginRound(const TGameEvent& event) {
  // The name has to be moved out before the reset, which wipes it along with the old round's
  // counts, summary and flags. The status line is composed by On after this returns.
  std::string name = std::move(OpponentName_);
  *this = TGameReport();
  OpponentName_ = std::move(name);
  OwnTurn_ = event.OwnTurn;  // the one who fires first sees the crosshair
  RoundPending_ = true;
  Headline_ = "Раунд " + Num(event.Round) + ", счёт " + Num(event.Score.Own) + ":" + Num(event.Score.Opponent) + ".";
}

void TGameReport::FleetShown() {
  // Once the player has pressed start, showing the fleet again must not take the stage back to
  // placing.
  if (Stage_ != TStage::Placing && Stage_ != TStage::Placed) return;
  Stage_ = TStage::Placed;
  // A refusal is over once a fleet stands; other news stays.
  if (Refused_) Headline_.clear();
  Refused_ = false;
  Compose();
}

void TGameReport::StartSent() {
  if (Stage_ != TStage::Placing && Stage_ != TStage::Placed) return;
  Stage_ = TStage::StartSent;
  Headline_.clear();
  Compose();
}

void TGameReport::PlacementRefused(TRefusal why) {
  // Marks the headline as a refusal, so that FleetShown can clear it without clearing other news.
  Refused_ = true;
  Headline_ = why == TRefusal::OffBoard ? "Так нельзя: корабль вышел бы за край поля."
                                        : "Так нельзя: корабли не должны касаться друг друга, даже углами.";
  Compose();
}

int TGameReport::OwnShipsHit() const {
  // Ships never touch, so each run of hit cells is one ship: counted at its
  // first cell.
  int ships = 0;
  std::array<TBoardCell, 4> cells{};
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (ShipCellsThrough(OwnHits_, x, y, cells) > 0 && cells[0].X == x && cells[0].Y == y) ++ships;
  return ships;
}

// Takes one event into the model: each case updates the flags and counts and, where there is news,
// the headline; Compose then rebuilds the status line. The result tells whether that line changed,
// so the caller can skip a needless update.
bool TGameReport::On(const TGameEvent& event, TClock::time_point now) {
  // A copy, not a reference: RoundBegun resets the whole object, Status_ included, before the
  // comparison at the end.
  const std::string before = Status_;
  // An event ends the refusal mark, so a later FleetShown leaves the event's headline alone.
  Refused_ = false;
  switch (event.Kind) {
    case TEventKind::JoinerNamed:
      WaitingForJoiner_ = false;
      OpponentName_ = Cp1251ToUtf8(event.Line);
      Headline_ = "К игре присоединился " + OpponentName_ + ".";
      break;
    case TEventKind::OpponentFleet:
      OpponentReady_ = true;
      // After the player's own start this news no longer matters, so the headline stays as it is.
      if (Stage_ != TStage::StartSent) Headline_ = "Оппонент уже нажал «Начать».";
      break;
    case TEventKind::OpponentFleetRefused:
      Headline_ = "Оппонент прислал флот не по правилам: игра не начнётся. «Отмена» — выход.";
      break;
    case TEventKind::GameStarted:
      Stage_ = TStage::Playing;
      OwnTurn_ = event.OwnTurn;
      Began_ = now;
      Headline_ = "Игра началась.";
      break;
    case TEventKind::OwnShot:
      ++Player_.Shots;
      OwnTurn_ = event.OwnTurn;
      FireAgain_ = event.Shot != TShotKind::Miss;
      if (event.Shot == TShotKind::Miss) {
        Headline_ = Cell(event) + ": мимо.";
        break;
      }
      ++Player_.Hits;
      if (event.Shot == TShotKind::Hit) {
        Headline_ = Cell(event) + ": попадание!";
      } else {
        // The size is an index here, so it is capped at 4, the longest ship.
        ++Player_.SunkBySize[std::min<std::size_t>(event.SunkCount, 4)];
        Headline_ = Cell(event) + ": корабль потоплен (" + DecksText(event.SunkCount) + ")!";
      }
      break;
    case TEventKind::ShotNotSent:
      Headline_ = "Выстрел в " + Cell(event) + " не отправлен: ошибка передачи.";
      break;
    case TEventKind::OpponentShot:
      ++Opponent_.Shots;
      OwnTurn_ = event.OwnTurn;
      if (event.Shot == TShotKind::Miss) {
        Headline_ = "Противник выстрелил в " + Cell(event) + ": мимо.";
        break;
      }
      ++Opponent_.Hits;
      // The check keeps a cell from outside the board from being written past the map.
      if (OnBoard(event.X, event.Y)) OwnHits_.Cell(event.X, event.Y) = sbsDead;
      if (event.Shot == TShotKind::Hit) {
        Headline_ = "Противник попал в " + Cell(event) + ".";
      } else {
        ++Opponent_.SunkBySize[std::min<std::size_t>(event.SunkCount, 4)];
        // Cells of a sunk ship are cleared from OwnHits_, so OwnShipsHit no longer counts it. The
        // loop stops at four cells whatever SunkCount says.
        for (int k = 0; k < event.SunkCount && k < 4; ++k) {
          const TBoardCell& cell = event.SunkCells[static_cast<std::size_t>(k)];
          if (OnBoard(cell.X, cell.Y)) OwnHits_.Cell(cell.X, cell.Y) = sbsNone;
        }
        Headline_ = "Противник потопил ваш корабль (" + DecksText(event.SunkCount) + ") в " + Cell(event) + ".";
      }
      break;
    case TEventKind::TurnPassed:
      OwnTurn_ = event.OwnTurn;
      FireAgain_ = false;
      break;
    case TEventKind::GameOver: {
      Stage_ = TStage::Over;
      Ended_ = true;
      OwnTurn_ = false;
      Headline_ = event.End == TGameEnd::Won ? "Победа! Весь флот противника потоплен."
                                             : "Поражение: противник потопил весь ваш флот.";
      // A fair loss stands once the winner's fleet has been checked.
      RevealAwaited_ = event.Unconfirmed;
      Summarise(now);
      break;
    }
    case TEventKind::FairPlay:
      Headline_ = "Честная игра: флоты скрыты до конца раунда и будут проверены.";
      break;
    case TEventKind::FleetRevealed:
      RevealAwaited_ = false;
      Headline_ = "Флот противника открыт и проверен: игра была честной.";
      break;
    case TEventKind::OpponentCheated:
      // The round is over and counts as the player's win.
      RevealAwaited_ = false;
      // If the round was already over, its summary stands; a new one would count the time spent
      // waiting for the check.
      if (Stage_ != TStage::Over) Summarise(now);
      Stage_ = TStage::Over;
      Ended_ = true;
      OwnTurn_ = false;
      Headline_ = Cp1251ToUtf8(event.Line) + " Раунд засчитан вам.";
      break;
    case TEventKind::AgainOffered:
      // With the opponent gone, an offer must not replace the headline that says so.
      if (Stage_ == TStage::Gone) break;
      Headline_ = event.Own ? "Вы предложили сыграть ещё раз, ждём ответа оппонента."
                            : "Оппонент предлагает сыграть ещё раз: нажмите «Ещё раз».";
      break;
    case TEventKind::RoundBegun:
      BeginRound(event);
      break;
    case TEventKind::OpponentLeft:
      Stage_ = TStage::Gone;
      Headline_ = Cp1251ToUtf8(Texts::OpponentLeft());
      break;
    case TEventKind::ConnectionLost:
      Suspended_ = false;
      RevealAwaited_ = false;  // the round stays unconfirmed
      Stage_ = TStage::Gone;
      Headline_ = Cp1251ToUtf8(Texts::ConnectionLost());
      break;
    case TEventKind::ConnectionBroken:
      // Stage_ and OwnTurn_ are left alone, so a resumed connection brings back the same prompt as
      // before the break.
      Suspended_ = true;
      // Kept as a point in time, not a count, so Tick can work out the rest from the clock however
      // often it is called.
      ResumeBy_ = now + std::chrono::seconds(event.Seconds);
      Headline_ = WaitHeadline(now);
      break;
    case TEventKind::ConnectionResumed:
      Suspended_ = false;
      Headline_ = Cp1251ToUtf8(Texts::ConnectionResumed());
      break;
    case TEventKind::ChatLine:
      break;
    case TEventKind::Closed:
      Suspended_ = false;
      break;
  }
  Compose();
  return Status_ != before;
}

std::string TGameReport::WaitHeadline(TClock::time_point now) const {
  // Past the deadline the time left is held at zero instead of going negative.
  const TClock::duration away = std::max(ResumeBy_ - now, TClock::duration::zero());
  const auto left = std::chrono::ceil<std::chrono::seconds>(away).count();
  // 61 seconds give (61 + 9) / 10 * 10 = 70, shown as "1:10", while 60 stay "1:00". The text thus
  // changes once in ten seconds, however often Tick runs.
  const auto shown = (left + 9) / 10 * 10;  // rounded up to ten seconds
  return "Связь с оппонентом прервалась, ждём её восстановления: осталось " + MinutesSeconds(shown) + ".";
}

// Refreshes the countdown while the connection is broken; true when the shown text has changed.
bool TGameReport::Tick(TClock::time_point now) {
  if (!Suspended_) return false;
  const std::string before = Status_;
  Headline_ = WaitHeadline(now);
  Compose();
  return Status_ != before;
}

void TGameReport::Summarise(TClock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - Began_).count();
  // No shots gives 0 instead of a division by zero. The factor 100.0 makes the division a
  // floating-point one: 2 hits in 3 shots are 66.67, rounded to 67.
  const long accuracy = Player_.Shots == 0 ? 0 : std::lround(100.0 * Player_.Hits / Player_.Shots);
  Summary_ = "Итог раунда: выстрелов " + Num(Player_.Shots) + ", попаданий " + Num(Player_.Hits) + ", точность " +
             Num(accuracy) + "%, время " + MinutesSeconds(seconds) + ".";
}

// Tells the player what to do next, from the flags and the stage. A broken connection comes first,
// because it holds up play at any stage.
std::string TGameReport::Todo() const {
  if (Suspended_) return "Игра ждёт на том же месте; «Отмена» — выход.";
  const std::string waiting = WaitingForJoiner_ ? "Ждём оппонента. " : "";
  switch (Stage_) {
    case TStage::Placing:
      return waiting +
             "Нажмите «Сгенерировать», чтобы расставить флот; корабль можно перетащить мышью, "
             "правый щелчок поворачивает его.";
    case TStage::Placed:
      return waiting + "Перетащите корабль мышью или поверните правым щелчком; когда флот готов, нажмите «Начать».";
    case TStage::StartSent:
      return WaitingForJoiner_ ? "Флот готов. Ждём оппонента." : "Флот отправлен. Ждём, когда оппонент нажмёт «Начать».";
    case TStage::Playing:
      if (!OwnTurn_) return "Ход противника.";
      return FireAgain_ ? "Ваш ход: стреляйте снова." : "Ваш ход: стреляйте по полю противника.";
    case TStage::Over:
      if (RevealAwaited_) return Summary_ + " Ждём флот противника для проверки; «Отмена» — выход.";
      return Summary_ + " «Ещё раз» — новый раунд, «Отмена» — выход.";
    case TStage::Gone:
      return "«Отмена» — в главное окно.";
  }
  return {};
}

// Joins the latest news and the next step into the status line. It has to run after a change to
// the headline, the stage or the flags, or Status_ stays out of date. An empty headline leaves the
// next step alone, without a leading space.
void TGameReport::Compose() {
  const std::string todo = Todo();
  Status_ = Headline_.empty() ? todo : Headline_ + ' ' + todo;
}
