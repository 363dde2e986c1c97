# Movie decoding throughput (ours and the ffmpeg tool's on the same file) and the resident
# memory of a playing clip. Its fixtures come from the test-support encoder.
if(TARGET lumaro_testsupport_movie)
  lumaro_bench(movie_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_bench.cpp
    LINKS lumaro_linux_movie lumaro_platform_fake lumaro_testsupport_movie)
endif()
