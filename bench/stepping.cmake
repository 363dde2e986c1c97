# The interface stepping in one program: the staircase, nearby hop and descent planners over
# a busy window of 200 surfaces (budget 1 ms); with the world, one frame of the stepping step
# on a headless world (budget 10 µs); with the overlay, one wave frame of a 600 × 40 pt line
# drawn (budget 1 ms).
set(STEPPING_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/stepping_bench.cpp)
set(STEPPING_BENCH_LINKS lumaro_desktopplay lumaro_base)
if(TARGET lumaro_world AND TARGET lumaro_typing)
  list(APPEND STEPPING_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/stepping_step_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/typing_bench_world.cpp)
  list(PREPEND STEPPING_BENCH_LINKS lumaro_world lumaro_desktopplay_scan lumaro_typing lumaro_platform_fake
    lumaro_motion_stage lumaro_stage lumaro_clips)
endif()
if(TARGET lumaro_desktopplay_view)
  list(APPEND STEPPING_BENCH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/stepping_wave_bench.cpp)
  list(PREPEND STEPPING_BENCH_LINKS lumaro_desktopplay_view Qt6::Widgets)
endif()
if(TARGET lumaro_desktopplay)
  lumaro_bench(stepping_bench SOURCES ${STEPPING_BENCH_SOURCES} LINKS ${STEPPING_BENCH_LINKS})
endif()
