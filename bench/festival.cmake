# One frame of the festival decor on a 1920×1080 playground: the snow step (with the window
# scan at its own pace) and both layers painted offscreen.
if(TARGET lumaro_festivals_view)
  lumaro_bench(festival_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/festival_bench.cpp
    LINKS lumaro_festivals_view lumaro_festivals lumaro_platform_fake lumaro_base Qt6::Gui)
endif()
