// main() of the discovery tests: refuses to run any test unless the process
// is inside a private network namespace made by tools/netns-run.sh, so no
// announcement of these tests can ever leave the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DiscoveryTestKit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string why;
  const std::optional<disctest::TTestNetwork> network = disctest::DetectTestNetwork(why);
  if (!network) {
    std::fprintf(stderr,
                 "REFUSING to run the discovery tests: %s.\n"
                 "They broadcast; run them only through tools/netns-run.sh [--veth].\n",
                 why.c_str());
    return 2;
  }
  disctest::SetCurrentTestNetwork(*network);
  return RUN_ALL_TESTS();
}
