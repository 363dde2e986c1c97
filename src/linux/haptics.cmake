# Trackpad taps: none reach the hardware on Linux; the backend says so.
lumaro_library(linux_haptics
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LinuxTrackpadHaptics.cpp
  LINKS lumaro_platform)
