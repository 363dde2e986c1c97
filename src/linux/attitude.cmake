# Headphone attitude: no Linux source exists; the backend says so.
lumaro_library(linux_attitude
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LinuxAttitudeSource.cpp
  LINKS lumaro_platform)
