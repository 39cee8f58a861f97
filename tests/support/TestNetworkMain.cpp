// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the test programs: refuses to run any test unless the process
// is inside a private network namespace made by tools/netns-run.sh (ctest
// runs every test program through it), so that a game a test hosts can never
// announce itself on the real LAN.
#include <gtest/gtest.h>

#include "TestNetwork.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!testsupport::EnterTestNetwork(argv[0])) return 2;
  return RUN_ALL_TESTS();
}
