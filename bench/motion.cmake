lumaro_bench(motion_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/motion_bench.cpp LINKS lumaro_motion)
