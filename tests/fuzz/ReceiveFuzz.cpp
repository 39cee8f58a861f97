// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary byte streams from the opponent, fed in pieces
// to the receiving side's decoder (greeting, name, then messages), with every
// message run through the session's own receive step (TSession::Deliver: the
// game flow and DeliverMessage, the very code of the network thread's
// receive loop) with hands that take every line at once. The local player
// plays along through the session's real actions over a transport in
// memory, whose sends may fail: it presses Start before the stream or once
// the opponent's fleet has come, and fires whenever it may. No socket and
// no thread, so a CI minute runs millions of inputs.
//
// Input: byte 0 chooses the size of the pieces the transport delivers;
// byte 1 the local side: bit 0 it hosts (else it joins), bit 1 it pressed
// Start before anything came, bit 2 it fires whenever it may, bit 3 one of
// its sends fails: then byte 2 says which (counted from 0) and byte 3 how
// (bit 0: part of it went out, else nothing). The rest is the stream from
// the opponent.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Fleet.h"
#include "GameFlow.h"
#include "Protocol.h"
#include "Session.h"
#include "SessionUnderTest.h"
#include "TextBlock.h"

namespace {

// The user interface's side of the mailbox, taking every line at once.
class TTaker final : public TReceiveSink {
 public:
  bool Post(const TBlock& line) override {
    ++Lines;
    TextBytes += BlockToText(line).size();
    return true;
  }
  void Beep() override { ++Beeps; }
  void Wake() override {}
  std::size_t Lines = 0;
  std::size_t TextBytes = 0;
  std::size_t Beeps = 0;
};

// The transport in memory: every block goes, but the one chosen to fail.
class TMemoryTransport final : public TTransport {
 public:
  TSendResult Send(const TBlock&) override {
    if (Sends++ != FailAt) return TSendResult::Sent;
    return Cut ? TSendResult::Cut : TSendResult::NotSent;
  }
  std::size_t Sends = 0;
  std::size_t FailAt = ~std::size_t{0};
  bool Cut = false;
};

const TGameMap& OwnFleet() {
  static const TGameMap fleet = [] {
    TGameMap map{};
    GenerateFleet(map, 1);
    return map;
  }();
  return fleet;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

int CountDead(const TGameMap& map) {
  int dead = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) dead += map.Cell(x, y) == sbsDead;
  return dead;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = std::size_t{data[0]} * 7 % 300 + 1;
  const bool host = (data[1] & 1) != 0;
  const bool startFirst = (data[1] & 2) != 0;
  const bool fires = (data[1] & 4) != 0;
  TMemoryTransport transport;
  if ((data[1] & 8) != 0) {
    if (size < 4) return 0;
    transport.FailAt = data[2];
    transport.Cut = (data[3] & 1) != 0;
    data += 2;
    size -= 2;
  }
  data += 2;
  size -= 2;

  // One session for every input, as a program keeps one across its games;
  // each input is a new game on it.
  static TSessionUnderTest session;
  TGameState& state = session.State;
  state.PlayerName = "P";
  session.DriveOver(transport, host);
  {
    std::lock_guard<std::mutex> lock(state.MapLock);
    state.OwnMap = TGameMap{};
    state.EnemyMap = TGameMap{};
  }
  Check(session.PlaceFleet(OwnFleet()));
  bool started = false;
  auto pressStart = [&] {
    const TActionOutcome outcome = session.PressStart();
    Check(outcome.Refusal == TStartRefusal::None);
    started = outcome.Sent;
    Check(started == session.Status().MapSent);
  };
  if (startFirst) pressStart();

  TWireDecoder decoder(TWireDecoder::TPhase::Greeting);
  TTaker taker;
  std::vector<TMessage> messages;
  int nextCell = 0;
  int shotsFired = 0;
  bool running = true;
  for (std::size_t at = 0; at < size && running; at += piece) {
    messages.clear();
    decoder.Feed(data + at, size - at < piece ? size - at : piece, messages);
    for (const TMessage& m : messages) {
      if (m.Command == TCommand::Name) {
        taker.TextBytes += BlockToText(m.Payload).size();  // the host posts the name itself
        continue;
      }
      running = session.Deliver(m, taker);
      if (!running) break;
      if (m.Command != TCommand::Map && m.Command != TCommand::Bomb) continue;  // the turn stays as it was
      if (!started && state.OpponentReady && session.Connected()) pressStart();
      // The local player's turn: it fires at the cells it knows nothing of,
      // in order (one thread here: it may look at the board unlocked).
      while (fires && session.MayFire() && nextCell < BoardSize * BoardSize) {
        const int x = nextCell / BoardSize + 1;
        const int y = nextCell % BoardSize + 1;
        ++nextCell;
        if (state.EnemyMap.Opened[x][y]) continue;
        const bool turn = state.MyTurn;
        const TShotOutcome outcome = session.Fire(x, y);
        if (outcome == TShotOutcome::NotSent || outcome == TShotOutcome::Cut) {
          // Nothing changed: the cell is still unknown and the turn as it was.
          Check(!state.EnemyMap.Opened[x][y] && state.MyTurn == turn);
          Check(outcome == TShotOutcome::NotSent || !session.Connected());
          continue;
        }
        Check(outcome != TShotOutcome::Ignored && outcome != TShotOutcome::NotYourTurn &&
              outcome != TShotOutcome::Refused);
        ++shotsFired;
      }
      running = session.Connected();
    }
    if (decoder.Phase() == TWireDecoder::TPhase::Refused) break;
  }

  // Every cell of a decoded fleet is a known value.
  for (const auto& column : state.EnemyMap.Cells)
    for (const TShipBlokState c : column) Check(c == sbsNone || c == sbsYes || c == sbsDead);
  Check(taker.TextBytes <= (size / BlockSize + 1) * BlockSize * 2);
  // The game started only with both fleets exchanged; it ended as the boards say.
  Check(!state.GameStarted || (state.MapSent && state.OpponentReady));
  Check((session.GameEnd() == TGameEnd::Lost) == (CountDead(state.OwnMap) == FleetCells));
  if (session.GameEnd() == TGameEnd::Won) Check(!state.MyTurn);
  // A shot only counted in a started game: an unstarted one has an untouched own board.
  if (!state.GameStarted) Check(CountDead(state.OwnMap) == 0);
  Check(shotsFired <= BoardSize * BoardSize);
  session.CloseConnections();
  return 0;
}
