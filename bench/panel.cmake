# The floor under the app's own figures: a bare panel of the app's kind showing a ready
# picture the cat's size, one blit a frame (bench/app_idle.sh runs it beside the app's phases).
add_executable(panel_floor ${CMAKE_CURRENT_LIST_DIR}/panel/panel_floor.cpp)
target_link_libraries(panel_floor PRIVATE Qt6::Widgets)
