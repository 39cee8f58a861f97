// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The secret of a resumable game: both sides derive it from the two public
// keys, each side's proof checks on the other side only, and nothing a
// third party can see or make passes for a proof.
#include <gtest/gtest.h>

#include "FairPlay.h"
#include "Protocol.h"
#include "ResumeLink.h"

namespace {

using namespace resume;

TEST(ResumeLink, OnlyTheTwoSidesOfTheGameCanProveIt) {
  ASSERT_TRUE(fair::Available());
  TLinkKeys host, joiner, stranger;
  ASSERT_TRUE(host.Agree(TRole::Host, joiner.Public()));
  ASSERT_TRUE(joiner.Agree(TRole::Joiner, host.Public()));
  EXPECT_FALSE(host.Agree(TRole::Host, stranger.Public())) << "agreed once, for this game";
  // A stranger who saw both public keys on the wire, in either role.
  TLinkKeys asJoiner, asHost;
  ASSERT_TRUE(asJoiner.Agree(TRole::Joiner, host.Public()));
  ASSERT_TRUE(asHost.Agree(TRole::Host, joiner.Public()));

  const TChallenge j = NewChallenge(), h = NewChallenge();
  EXPECT_NE(j, h);
  const TProof byJoiner = joiner.Prove(j, h, 17);
  const TProof byHost = host.Prove(j, h, 5);
  EXPECT_TRUE(host.Check(byJoiner, j, h, 17));
  EXPECT_TRUE(joiner.Check(byHost, j, h, 5));

  struct Case {
    const char* what;
    bool passes;
  };
  const Case cases[] = {
      {"the joiner's proof with another count", host.Check(byJoiner, j, h, 18)},
      {"the joiner's proof for other challenges", host.Check(byJoiner, h, j, 17)},
      {"the joiner's proof for a fresh host challenge", host.Check(byJoiner, j, NewChallenge(), 17)},
      {"a side's own proof sent back to it", joiner.Check(byJoiner, j, h, 17)},
      {"the host's proof taken for a joiner's", host.Check(byHost, j, h, 5)},
      {"a stranger posing as the joiner", host.Check(asJoiner.Prove(j, h, 17), j, h, 17)},
      {"a stranger posing as the host", joiner.Check(asHost.Prove(j, h, 5), j, h, 5)},
      {"no proof at all", host.Check(TProof{}, j, h, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.passes) << c.what;

  TLinkKeys unagreed;
  EXPECT_FALSE(unagreed.Check(TProof{}, j, h, 0)) << "nothing checks before the keys are agreed";
}

TEST(ResumeLink, PayloadsKeepEveryField) {
  TJoinerHello hello;
  hello.Challenge = NewChallenge();
  hello.Key[0] = 1;
  hello.Key[31] = 2;
  const TJoinerHello h = DecodeHello(HelloPayload(hello));
  EXPECT_EQ(h.Challenge, hello.Challenge);
  EXPECT_EQ(h.Key, hello.Key);

  THostReply reply;
  reply.Challenge = NewChallenge();
  reply.Proof[0] = 3;
  reply.Proof[31] = 4;
  reply.Count = 0x01020304u;
  const TBlock replyBlock = ReplyPayload(reply);
  EXPECT_EQ(replyBlock[48], 0x04) << "little-endian";
  const THostReply r = DecodeReply(replyBlock);
  EXPECT_EQ(r.Challenge, reply.Challenge);
  EXPECT_EQ(r.Proof, reply.Proof);
  EXPECT_EQ(r.Count, reply.Count);

  TJoinerProof proof;
  proof.Proof[5] = 6;
  proof.Count = 0xFFFFFFFFu;
  const TJoinerProof p = DecodeProof(ProofPayload(proof));
  EXPECT_EQ(p.Proof, proof.Proof);
  EXPECT_EQ(p.Count, proof.Count);

  TLinkKeys keys;
  EXPECT_EQ(DecodeLink(LinkPayload(keys.Public())), keys.Public());
}

}  // namespace
