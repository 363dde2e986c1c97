# The tray's model: one snapshot of the menu state over a headless world with every built-in
# prop style, and a burst of world changes coalesced into one rebuild.
if(TARGET lumaro_menubar AND TARGET lumaro_app_wellness)
  lumaro_bench(tray_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray/tray_bench.cpp
    LINKS lumaro_menubar lumaro_app_wellness lumaro_presence_store lumaro_world lumaro_platform_fake lumaro_wellness
          lumaro_base)
  target_include_directories(tray_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests")
endif()
# The open popover painted offscreen (goal: at most 8 ms a repaint, Release).
if(TARGET lumaro_menubar_view)
  lumaro_bench(tray_paint_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray/tray_paint_bench.cpp
    LINKS lumaro_menubar_view lumaro_menubar_popover lumaro_platform_fake lumaro_base Qt6::Widgets)
  target_include_directories(tray_paint_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests")
endif()
