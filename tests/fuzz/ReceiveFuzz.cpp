// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary byte streams from a joiner, fed in pieces to
// the receiving side's decoder (greeting, name, then messages), with every
// message applied to a board as the receiver applies it: the fleet decoded
// into the opponent's board, the shot into the own board, the chat text
// read out of its block. No socket and no thread, so a CI minute runs
// millions of inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Protocol.h"
#include "Shots.h"
#include "TextBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the size of the pieces the transport delivers.
  const std::size_t piece = std::size_t{data[0]} * 7 % 300 + 1;
  ++data;
  --size;

  TWireDecoder decoder(TWireDecoder::TPhase::Greeting);
  TGameMap own{};
  TGameMap enemy{};
  own.Cell(3, 3) = sbsYes;
  std::vector<TMessage> messages;
  std::size_t chatBytes = 0;
  for (std::size_t at = 0; at < size; at += piece) {
    messages.clear();
    decoder.Feed(data + at, size - at < piece ? size - at : piece, messages);
    for (const TMessage& m : messages) {
      switch (m.Command) {
        case TCommand::Name:
        case TCommand::Text:
          chatBytes += BlockToText(m.Payload).size();
          break;
        case TCommand::Map:
          DecodeMapPayload(m.Payload, enemy.Cells);
          break;
        case TCommand::Bomb:
          ApplyIncomingShot(own, m.Payload[0], m.Payload[1]);
          break;
        default:
          break;
      }
    }
    if (decoder.Phase() == TWireDecoder::TPhase::Refused) break;
  }
  // Every cell of a decoded fleet is a known value.
  for (const auto& column : enemy.Cells)
    for (const TShipBlokState c : column)
      if (c != sbsNone && c != sbsYes && c != sbsDead) __builtin_trap();
  if (chatBytes > size * BlockSize) __builtin_trap();
  return 0;
}
