# The floor under the app's own figures: a bare panel of the app's kind showing a ready
# picture the cat's size, one blit a frame (bench/app_idle.sh runs it beside the app's phases).
# Its snow repaints the region the app's decor builds, with the decor's own function; its wand
# walk draws as the app draws under a clip of several rectangles and asks for the pointer with
# the app's own reader.
if(TARGET lumaro_festivals_view AND TARGET lumaro_clips_view AND TARGET lumaro_linux_desktop)
  add_executable(panel_floor ${CMAKE_CURRENT_LIST_DIR}/panel/panel_floor.cpp)
  target_link_libraries(panel_floor PRIVATE lumaro_festivals_view lumaro_clips_view lumaro_linux_desktop lumaro_linux_core Qt6::Widgets)
endif()
