# The tray's model: one snapshot of the menu state over a headless world with every built-in
# prop style, and a burst of world changes coalesced into one rebuild.
if(TARGET lumaro_menubar)
  lumaro_bench(tray_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray/tray_bench.cpp
    LINKS lumaro_menubar lumaro_world lumaro_platform_fake lumaro_wellness lumaro_base)
endif()
