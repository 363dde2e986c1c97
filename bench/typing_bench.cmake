# One motion frame of the typing path: the companion's part alone (sample, keys loop, mouse
# taps), and the world's typing path with the stage step on a headless world with fakes.
if(TARGET lumaro_typing AND TARGET lumaro_world)
  lumaro_bench(typing_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/typing_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/typing_bench_world.cpp
    LINKS lumaro_world lumaro_typing lumaro_platform_fake lumaro_motion_stage lumaro_stage lumaro_clips lumaro_base)
endif()
