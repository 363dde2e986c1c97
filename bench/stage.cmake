# Per-frame placement of the clip stage's visible layer (the motion loop's call every display frame).
if(TARGET lumaro_stage)
  lumaro_bench(stage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/stage_bench.cpp LINKS lumaro_stage lumaro_platform_fake)
endif()
