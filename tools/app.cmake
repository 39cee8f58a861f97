# Screenshots of every window on a display (see app_shots.cpp).
add_executable(velmora-shots ${CMAKE_CURRENT_LIST_DIR}/app_shots.cpp)
target_link_libraries(velmora-shots PRIVATE velmora_app Qt6::Test velmora_warnings)
