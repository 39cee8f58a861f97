# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# LAN discovery. These tests broadcast, so ctest runs them only through
# tools/netns-run.sh (VELMORA_NETNS_RUN), in a fresh network namespace that
# nothing can leave; their main() refuses to run anywhere else. Registered
# with add_test, one test per network.
add_executable(net_discovery_tests
  ${CMAKE_CURRENT_LIST_DIR}/DiscoveryAnnouncementTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscoveryAddressTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscoveryFinderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscoverySessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscoveryTestKit.cpp
)
target_link_libraries(net_discovery_tests PRIVATE velmora_net velmora_test_main velmora_warnings)

# The veth pair: everything but the loopback-only cases.
add_test(NAME net_discovery
  COMMAND ${VELMORA_NETNS_RUN} --veth $<TARGET_FILE:net_discovery_tests>
          --gtest_filter=-DiscoveryLoopbackOnly.*)
# Loopback alone: no interface to broadcast on.
add_test(NAME net_discovery_loopback_only
  COMMAND ${VELMORA_NETNS_RUN} $<TARGET_FILE:net_discovery_tests>
          --gtest_filter=DiscoveryLoopbackOnly.*)
set_tests_properties(net_discovery net_discovery_loopback_only
  PROPERTIES LABELS net TIMEOUT 120)
