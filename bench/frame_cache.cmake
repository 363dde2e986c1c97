# Packing decoded clip frames into the frame cache and unpacking them again, on the frames
# of the clips the build draws into bin/resources.
if(TARGET lumaro_stage AND TARGET lumaro_linux_movie AND EXISTS "${CMAKE_SOURCE_DIR}/tools/artgen/CMakeLists.txt")
  lumaro_bench(frame_cache_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_cache_bench.cpp
    LINKS lumaro_stage lumaro_linux_movie)
  target_compile_definitions(frame_cache_bench PRIVATE LUMARO_BENCH_RESOURCES="${CMAKE_BINARY_DIR}/bin/resources")
  add_dependencies(frame_cache_bench lumaro_art_bundle)
endif()
