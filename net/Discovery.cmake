# LAN discovery: the announcement datagram, the host's announcer, the
# joiner's finder and this machine's addresses. POSIX sockets, no Qt.
add_library(velmora_discovery STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Announcement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Announcer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameFinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalAddresses.cpp
)
target_include_directories(velmora_discovery PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# velmora_core for the Windows-1251 conversion of names.
target_link_libraries(velmora_discovery PUBLIC velmora_core Threads::Threads PRIVATE velmora_warnings)
