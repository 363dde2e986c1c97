# Clip movies opened and decoded with FFmpeg on worker threads.
if(NOT TARGET PkgConfig::LUMARO_FFMPEG)
  pkg_check_modules(LUMARO_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libswscale libavutil)
endif()
lumaro_library(linux_movie
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FfmpegMovieFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FfmpegMovieService.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FfmpegWorker.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS PkgConfig::LUMARO_FFMPEG Threads::Threads)
