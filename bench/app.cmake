# The real program and its windows: start-up time and memory, and a shot from
# click to the other copy's repaint over loopback. Both run on an X server (a
# virtual one when there is no display).
add_executable(bench_app_start ${CMAKE_CURRENT_LIST_DIR}/bench_app_start.cpp)
target_link_libraries(bench_app_start PRIVATE benchmark::benchmark velmora_warnings)
add_dependencies(bench_app_start velmora)

add_executable(bench_app_shot ${CMAKE_CURRENT_LIST_DIR}/bench_app_shot.cpp)
target_link_libraries(bench_app_shot PRIVATE velmora_app Qt6::Test benchmark::benchmark velmora_warnings)
