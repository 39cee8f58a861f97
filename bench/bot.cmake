# The computer player: time per shot of each level on mid-game boards, and
# a whole game of the hard level.
add_executable(bench_bot ${CMAKE_CURRENT_LIST_DIR}/bench_bot.cpp)
target_link_libraries(bench_bot PRIVATE velmora_bot velmora_core benchmark::benchmark velmora_warnings)
