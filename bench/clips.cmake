# Start-up cost of the clip catalog: decoding a generated manifest of 400 clips with hit masks.
lumaro_bench(clips_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clips_bench.cpp LINKS lumaro_clips lumaro_platform)
