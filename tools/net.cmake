# The headless peer: a copy of the game without windows, on core alone.
add_executable(velmora-peer ${CMAKE_CURRENT_LIST_DIR}/velmora_peer.cpp)
target_link_libraries(velmora-peer PRIVATE velmora_core velmora_warnings)
