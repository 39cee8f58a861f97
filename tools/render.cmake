# The asset generator: draws the splash and victory pictures and the four
# board glyphs into a folder. To remake the committed pictures:
#   cmake --build build --target make-assets && build/tools/make-assets assets/
add_executable(make-assets ${CMAKE_CURRENT_LIST_DIR}/make-assets.cpp)
target_link_libraries(make-assets PRIVATE Qt6::Gui velmora_warnings)
