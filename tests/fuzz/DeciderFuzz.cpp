// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the game's decider alone, on one thread, with no
// session, socket, mailbox or thread: whatever order of the opponent's
// messages, the player's actions, failed sends, bounds that run out and
// ends of the connection the input spells, every step is applied as the
// receive loop applies it (a step that asks to carry on is carried on), and
// the game stays a game: started only with both fleets out, ended as its
// boards say, scored at most once a round, a refused or unsent shot changing
// nothing.
//
// Input: byte 0: bit 0 this side hosts (else it joins), bit 1 it awaits the
// mode as a copy of Velmora does (fair play may be agreed); the rest of it
// seeds the own fleet. Then steps, each one byte and its arguments:
//   0..10   a message of the opponent's: the command of that number (see
//           Commands), then one byte n and n bytes of its payload (the rest
//           of the block zero); a MAP or a REVEAL may take its fleet from
//           the sample fleets instead (n = 255, then one byte: which)
//   11      Start                    12 x    Fire at cell x % 100
//   13      another round offered    14      the host's word did not come
//   15 k    the next send fails (k even: nothing of it left; odd: cut)
//   16 b    the connection ends (b odd: broken)
//   17      the player leaves        18      a new game is set up
//   19      Generate: a fresh fleet, when one may be placed
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FairPlay.h"
#include "Fleet.h"
#include "GameFlow.h"
#include "Protocol.h"
#include "Shots.h"
#include "Texts.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr std::array<TCommand, 11> Commands{TCommand::Text,   TCommand::Map,    TCommand::Bomb,   TCommand::Exit,
                                            TCommand::Again,  TCommand::Fair,   TCommand::Plain,  TCommand::Commit,
                                            TCommand::Answer, TCommand::Reveal, TCommand::Unknown};

// Legal fleets, made once: the opponent's may be one of them.
const std::array<TGameMap, 4>& SampleFleets() {
  static const std::array<TGameMap, 4> fleets = [] {
    std::array<TGameMap, 4> made{};
    for (std::size_t i = 0; i < made.size(); ++i) GenerateFleet(made[i], i + 1);
    return made;
  }();
  return fleets;
}

// The wire in memory: every message goes, but the one told to fail.
class TWire final : public TMessageSender {
 public:
  TSendResult Send(const TOutgoing&) override {
    const TSendResult result = Next;
    Next = TSendResult::Sent;
    ++Sends;
    return result;
  }
  TSendResult Next = TSendResult::Sent;
  std::size_t Sends = 0;
};

int Dead(const TGameMap& map) { return DeadCells(map); }

// The input as steps.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : Data_(data), Size_(size) {}
  bool More() const { return At_ < Size_; }
  std::uint8_t Byte() { return At_ < Size_ ? Data_[At_++] : 0; }

 private:
  const std::uint8_t* Data_;
  std::size_t Size_;
  std::size_t At_ = 0;
};

// One game, kept across inputs as a program keeps its session: each input
// begins a new connection on it.
struct TGame {
  TGameState State;
  TEventLog Events;
  TWire Wire;
  TGameFlow Flow{State, Events, Wire};
};

// As the receive loop does: carry on while the step asks to.
void CarryOn(TGameFlow& flow, TStepOutcome step) {
  for (int guard = 0; step.Then == TStepThen::Resume; ++guard) {
    Check(guard < 8);
    step = flow.Resume();
  }
}

void CheckGame(const TGame& game) {
  const TGameState& s = game.State;
  const TFlowStatus status = game.Flow.Status();
  Check(!s.GameStarted || (s.MapSent && s.OpponentReady));
  // Every cell 0, 1 or 2: no bit above the lowest two, never both of them
  // (arithmetic, so that the check adds no comparison for the fuzzer to chase).
  unsigned bad = 0;
  for (const TGameMap* map : {&s.OwnMap, &s.EnemyMap})
    for (const auto& column : map->Cells)
      for (const TShipBlokState cell : column) bad |= (cell & ~3u) | (cell & (cell >> 1) & 1u);
  Check(bad == 0);
  if (status.End == TGameEnd::Lost) Check(Dead(s.OwnMap) == FleetCells);
  if (status.End != TGameEnd::None) Check(!status.MayFire);
  Check(status.Score.Own >= 0 && status.Score.Opponent >= 0);
  Check(status.Score.Own + status.Score.Opponent <= status.Round);
  if (status.MayFire) Check(s.MyTurn && s.GameStarted && !s.Disconnected);
}

// The decider's clock: moved on by the input, so that its bounds run out.
TGameFlow::TClock::time_point FuzzTime{};
TGameFlow::TClock::time_point FuzzNow() { return FuzzTime; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static TGame game;
  TReader in(data, size);
  const std::uint8_t setup = in.Byte();
  const bool host = (setup & 1) != 0;
  const bool fair = (setup & 2) != 0 && fair::Available();

  game.Flow.SetClock(&FuzzNow);
  game.Flow.Disconnect();
  game.Flow.BeginGame();
  game.Wire = TWire{};
  game.Flow.Connect(host, "P");
  if (fair) game.Flow.AwaitMode();
  game.State.OwnMap = SampleFleets()[setup % SampleFleets().size()];  // the own fleet, on the cleared board
  // The round whose fleet stands on the own board (a new round clears it):
  // Start is told whether the fleet is legal as the session would find it.
  int placedIn = game.Flow.Round();

  while (in.More()) {
    const std::uint8_t step = in.Byte();
    if (step < Commands.size()) {
      TMessage message;
      message.Command = Commands[step];
      const std::uint8_t length = in.Byte();
      if (length == 255) {
        const TGameMap& fleet = SampleFleets()[in.Byte() % SampleFleets().size()];
        if (message.Command == TCommand::Reveal)
          message.Payload = fair::RevealPayload(fleet, fair::TSalt{});
        else
          message.Payload = MapPayload(fleet.Cells);
      } else {
        for (std::size_t i = 0; i < length && i < message.Payload.size(); ++i) message.Payload[i] = in.Byte();
      }
      CarryOn(game.Flow, game.Flow.Apply(message));
    } else {
      switch (step) {
        case 11:
          game.Flow.Start(placedIn == game.Flow.Round());
          break;
        case 12: {
          const std::uint8_t cell = in.Byte() % 100;
          const int x = cell / 10 + 1, y = cell % 10 + 1;
          const bool opened = game.State.EnemyMap.Opened[x][y];
          const bool turn = game.State.MyTurn;
          const TGameEnd end = game.Flow.End();
          const TShotOutcome outcome = game.Flow.Fire(x, y);
          if (!ShotWentOut(outcome)) {
            // Nothing of a shot that did not go out changed.
            Check(game.State.EnemyMap.Opened[x][y] == opened && game.State.MyTurn == turn && game.Flow.End() == end);
          } else {
            Check(!opened);
          }
          break;
        }
        case 13:
          game.Flow.OfferAgain();
          break;
        case 14:
          CarryOn(game.Flow, game.Flow.DecidePlain());
          break;
        case 15:
          game.Wire.Next = (in.Byte() & 1) != 0 ? TSendResult::Cut : TSendResult::NotSent;
          break;
        case 16:
          game.Flow.ConnectionEnded((in.Byte() & 1) != 0);
          break;
        case 17:
          game.Flow.Disconnect();
          break;
        case 18:
          game.Flow.BeginGame();
          if (game.State.Disconnected) placedIn = 0;  // both boards cleared
          break;
        case 19:
          if (game.Flow.MayPlaceFleet()) {
            ClearMaps(game.State.OwnMap, game.State.EnemyMap);
            game.State.OwnMap = SampleFleets()[game.Wire.Sends % SampleFleets().size()];
            placedIn = game.Flow.Round();
          }
          break;
        case 20:
          // Time passes (up to a minute), and a bound that ran out meanwhile is decided.
          FuzzTime += std::chrono::seconds(in.Byte() % 61);
          CarryOn(game.Flow, game.Flow.BoundRanOut());
          break;
        case 21:
          game.Flow.Suspend((in.Byte() & 1) != 0);
          break;
        default:
          break;
      }
    }
    game.Events.Deliver();
    Check(!game.State.GameStarted || (game.State.MapSent && game.State.OpponentReady));
  }
  CheckGame(game);
  return 0;
}
