# Writes tiny QuickTime movies with alpha for the movie tests and benchmarks.
if(NOT TARGET PkgConfig::LUMARO_FFMPEG)
  pkg_check_modules(LUMARO_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswscale libavutil)
endif()
add_library(lumaro_testsupport_movie STATIC ${CMAKE_CURRENT_LIST_DIR}/MovieEncoder.cpp)
target_include_directories(lumaro_testsupport_movie PUBLIC "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(lumaro_testsupport_movie PUBLIC lumaro_platform PRIVATE PkgConfig::LUMARO_FFMPEG)
