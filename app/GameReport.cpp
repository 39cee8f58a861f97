// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The status line, the counts and the round's summary.
#include "GameReport.h"

#include <QStringList>

#include <cmath>

#include "Shots.h"
#include "Texts.h"
#include "UiText.h"

namespace {

QString Cell(const TGameEvent& event) { return CellName(event.X, event.Y); }

}  // namespace

QString TGameReport::DecksText(int size) {
  return size == 1 ? QStringLiteral("1 палуба") : QStringLiteral("%1 палубы").arg(size);
}

QString TGameReport::FleetRichText(const std::array<int, 5>& sunkBySize) {
  QStringList ships;
  for (int size = 4; size >= 1; --size) {
    for (int k = 0; k < ShipsOfLength[static_cast<std::size_t>(size)]; ++k) {
      const bool sunk = k < sunkBySize[static_cast<std::size_t>(size)];
      // Struck out and greyed: a strike alone is hard to see on a digit.
      ships << (sunk ? QStringLiteral("<s><font color=\"gray\">%1</font></s>").arg(size) : QString::number(size));
    }
  }
  return ships.join(QLatin1Char(' '));
}

QString TGameReport::FleetPlainText(const std::array<int, 5>& sunkBySize) {
  QStringList sunk, afloat;
  for (int size = 4; size >= 1; --size) {
    for (int k = 0; k < ShipsOfLength[static_cast<std::size_t>(size)]; ++k)
      (k < sunkBySize[static_cast<std::size_t>(size)] ? sunk : afloat) << QString::number(size);
  }
  QString text = QStringLiteral("на плаву: ") + (afloat.isEmpty() ? QStringLiteral("нет") : afloat.join(QStringLiteral(", ")));
  if (!sunk.isEmpty()) text += QStringLiteral("; потоплены: ") + sunk.join(QStringLiteral(", "));
  return text;
}

void TGameReport::BeginGame(bool waitingForJoiner) {
  *this = TGameReport();
  WaitingForJoiner_ = waitingForJoiner;
  Compose();
}

void TGameReport::BeginRound(int round, TScore score) {
  *this = TGameReport();
  Headline_ = QStringLiteral("Раунд %1, счёт %2:%3.").arg(round).arg(score.Own).arg(score.Opponent);
  Compose();
}

void TGameReport::FleetShown() {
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
  Refused_ = true;
  Headline_ = why == TRefusal::OffBoard ? QStringLiteral("Так нельзя: корабль вышел бы за край поля.")
                                        : QStringLiteral("Так нельзя: корабли не должны касаться друг друга, даже углами.");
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

bool TGameReport::On(const TGameEvent& event, TClock::time_point now) {
  const QString before = Status_;
  Refused_ = false;
  switch (event.Kind) {
    case TEventKind::JoinerNamed:
      WaitingForJoiner_ = false;
      Headline_ = QStringLiteral("К игре присоединился %1.").arg(ToUi(event.Line));
      break;
    case TEventKind::OpponentFleet:
      OpponentReady_ = true;
      if (Stage_ != TStage::StartSent) Headline_ = QStringLiteral("Оппонент уже нажал «Начать».");
      break;
    case TEventKind::OpponentFleetRefused:
      Headline_ = QStringLiteral("Оппонент прислал флот не по правилам: игра не начнётся. «Отмена» — выход.");
      break;
    case TEventKind::GameStarted:
      Stage_ = TStage::Playing;
      OwnTurn_ = event.OwnTurn;
      Began_ = now;
      Headline_ = QStringLiteral("Игра началась.");
      break;
    case TEventKind::OwnShot:
      ++Player_.Shots;
      FireAgain_ = event.Shot != TShotKind::Miss;
      if (event.Shot == TShotKind::Miss) {
        Headline_ = QStringLiteral("%1: мимо.").arg(Cell(event));
        break;
      }
      ++Player_.Hits;
      if (event.Shot == TShotKind::Hit) {
        Headline_ = QStringLiteral("%1: попадание!").arg(Cell(event));
      } else {
        ++Player_.SunkBySize[std::min<std::size_t>(event.SunkCount, 4)];
        Headline_ = QStringLiteral("%1: корабль потоплен (%2)!").arg(Cell(event), DecksText(event.SunkCount));
      }
      break;
    case TEventKind::ShotNotSent:
      Headline_ = QStringLiteral("Выстрел в %1 не отправлен: ошибка передачи.").arg(Cell(event));
      break;
    case TEventKind::OpponentShot:
      ++Opponent_.Shots;
      if (event.Shot == TShotKind::Miss) {
        Headline_ = QStringLiteral("Противник выстрелил в %1: мимо.").arg(Cell(event));
        break;
      }
      ++Opponent_.Hits;
      if (OnBoard(event.X, event.Y)) OwnHits_.Cell(event.X, event.Y) = sbsDead;
      if (event.Shot == TShotKind::Hit) {
        Headline_ = QStringLiteral("Противник попал в %1.").arg(Cell(event));
      } else {
        ++Opponent_.SunkBySize[std::min<std::size_t>(event.SunkCount, 4)];
        for (int k = 0; k < event.SunkCount && k < 4; ++k) {
          const TBoardCell& cell = event.SunkCells[static_cast<std::size_t>(k)];
          if (OnBoard(cell.X, cell.Y)) OwnHits_.Cell(cell.X, cell.Y) = sbsNone;
        }
        Headline_ = QStringLiteral("Противник потопил ваш корабль (%1) в %2.").arg(DecksText(event.SunkCount), Cell(event));
      }
      break;
    case TEventKind::TurnPassed:
      OwnTurn_ = event.OwnTurn;
      FireAgain_ = false;
      break;
    case TEventKind::GameOver: {
      Stage_ = TStage::Over;
      Ended_ = true;
      Headline_ = event.End == TGameEnd::Won ? QStringLiteral("Победа! Весь флот противника потоплен.")
                                             : QStringLiteral("Поражение: противник потопил весь ваш флот.");
      Summarise(now);
      break;
    }
    case TEventKind::FairPlay:
      Headline_ = QStringLiteral("Честная игра: флоты скрыты до конца раунда и будут проверены.");
      break;
    case TEventKind::FleetRevealed:
      Headline_ = QStringLiteral("Флот противника открыт и проверен: игра была честной.");
      break;
    case TEventKind::OpponentCheated:
      // The round is over and counts as the player's win.
      if (Stage_ != TStage::Over) Summarise(now);
      Stage_ = TStage::Over;
      Ended_ = true;
      Headline_ = ToUi(event.Line) + QStringLiteral(" Раунд засчитан вам.");
      break;
    case TEventKind::AgainOffered:
      if (Stage_ == TStage::Gone) break;
      Headline_ = event.Own ? QStringLiteral("Вы предложили сыграть ещё раз, ждём ответа оппонента.")
                            : QStringLiteral("Оппонент предлагает сыграть ещё раз: нажмите «Ещё раз».");
      break;
    case TEventKind::RoundBegun:
      BeginRound(event.Round, event.Score);
      break;
    case TEventKind::OpponentLeft:
      Stage_ = TStage::Gone;
      Headline_ = ToUi(Texts::OpponentLeft());
      break;
    case TEventKind::ConnectionLost:
      Suspended_ = false;
      Stage_ = TStage::Gone;
      Headline_ = ToUi(Texts::ConnectionLost());
      break;
    case TEventKind::ConnectionBroken:
      Suspended_ = true;
      ResumeBy_ = now + std::chrono::seconds(event.Seconds);
      Headline_ = WaitHeadline(now);
      break;
    case TEventKind::ConnectionResumed:
      Suspended_ = false;
      Headline_ = ToUi(Texts::ConnectionResumed());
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

QString TGameReport::WaitHeadline(TClock::time_point now) const {
  const TClock::duration away = std::max(ResumeBy_ - now, TClock::duration::zero());
  const auto left = std::chrono::ceil<std::chrono::seconds>(away).count();
  const auto shown = (left + 9) / 10 * 10;  // rounded up to ten seconds
  return QStringLiteral("Связь с оппонентом прервалась, ждём её восстановления: осталось %1:%2.")
      .arg(shown / 60)
      .arg(shown % 60, 2, 10, QLatin1Char('0'));
}

bool TGameReport::Tick(TClock::time_point now) {
  if (!Suspended_) return false;
  const QString before = Status_;
  Headline_ = WaitHeadline(now);
  Compose();
  return Status_ != before;
}

void TGameReport::Summarise(TClock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - Began_).count();
  const int accuracy = Player_.Shots == 0 ? 0 : static_cast<int>(std::lround(100.0 * Player_.Hits / Player_.Shots));
  Summary_ = QStringLiteral("Итог раунда: выстрелов %1, попаданий %2, точность %3%, время %4:%5.")
                 .arg(Player_.Shots)
                 .arg(Player_.Hits)
                 .arg(accuracy)
                 .arg(seconds / 60)
                 .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TGameReport::Todo() const {
  if (Suspended_) return QStringLiteral("Игра ждёт на том же месте; «Отмена» — выход.");
  const QString waiting = WaitingForJoiner_ ? QStringLiteral("Ждём оппонента. ") : QString();
  switch (Stage_) {
    case TStage::Placing:
      return waiting + QStringLiteral(
                           "Нажмите «Сгенерировать», чтобы расставить флот; корабль можно перетащить мышью, "
                           "правый щелчок поворачивает его.");
    case TStage::Placed:
      return waiting + QStringLiteral(
                           "Перетащите корабль мышью или поверните правым щелчком; когда флот готов, нажмите «Начать».");
    case TStage::StartSent:
      return WaitingForJoiner_ ? QStringLiteral("Флот готов. Ждём оппонента.")
                               : QStringLiteral("Флот отправлен. Ждём, когда оппонент нажмёт «Начать».");
    case TStage::Playing:
      if (!OwnTurn_) return QStringLiteral("Ход противника.");
      return FireAgain_ ? QStringLiteral("Ваш ход: стреляйте снова.") : QStringLiteral("Ваш ход: стреляйте по полю противника.");
    case TStage::Over:
      return Summary_ + QStringLiteral(" «Ещё раз» — новый раунд, «Отмена» — выход.");
    case TStage::Gone:
      return QStringLiteral("«Отмена» — в главное окно.");
  }
  return QString();
}

void TGameReport::Compose() {
  const QString todo = Todo();
  Status_ = Headline_.isEmpty() ? todo : Headline_ + QLatin1Char(' ') + todo;
}
