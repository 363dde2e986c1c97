# The stretch window's 60 Hz tick with every frame of the clip decoded, and the decode of
# one follow-clip frame.
if(TARGET lumaro_stretch_view)
  lumaro_bench(stretch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/stretch_bench.cpp
    LINKS lumaro_stretch_view lumaro_stretch lumaro_platform_fake lumaro_base Qt6::Gui)
endif()
