# The computer player from the command line (for now: measuring the levels).
add_executable(velmora-bot ${CMAKE_CURRENT_LIST_DIR}/velmora_bot_eval.cpp)
target_link_libraries(velmora-bot PRIVATE velmora_bot velmora_core Threads::Threads velmora_warnings)
