# One tick of the playground panel's hit check on a furnished playground.
if(TARGET lumaro_world)
  lumaro_bench(hit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/hit_bench.cpp
    LINKS lumaro_world lumaro_desktop lumaro_platform_fake lumaro_motion_stage lumaro_stage lumaro_clips lumaro_props lumaro_base)
endif()
