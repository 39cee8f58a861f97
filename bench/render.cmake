# Board rendering speed: DrawOwnMap and DrawEnemyMap per call, offscreen.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp)
target_link_libraries(bench_render PRIVATE velmora_render benchmark::benchmark velmora_warnings)
