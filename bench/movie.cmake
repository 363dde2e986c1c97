# Movie decoding throughput (ours and the ffmpeg tool's on the same generated clip) and the
# resident memory of a playing clip. The clip comes from the art the build draws into
# bin/resources; the memory fixture from the test-support encoder.
if(TARGET lumaro_testsupport_movie AND EXISTS "${CMAKE_SOURCE_DIR}/tools/artgen/CMakeLists.txt")
  lumaro_bench(movie_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie_bench.cpp
    LINKS lumaro_linux_movie lumaro_platform_fake lumaro_testsupport_movie)
  target_compile_definitions(movie_bench PRIVATE LUMARO_BENCH_RESOURCES="${CMAKE_BINARY_DIR}/bin/resources")
  add_dependencies(movie_bench lumaro_art_bundle)
endif()
