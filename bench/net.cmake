# Networking over loopback: a shot from Fire to ReceiveBomb, a chat line from
# SendText to the line taken (median and p99 as counters).
add_executable(bench_net ${CMAKE_CURRENT_LIST_DIR}/bench_net.cpp)
target_link_libraries(bench_net PRIVATE velmora_core benchmark::benchmark velmora_warnings)
