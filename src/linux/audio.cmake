# The system-audio level through a PulseAudio client (PipeWire serves the same protocol).
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
lumaro_library(linux_audio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PulseSystemAudioCapture.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS PkgConfig::PULSE)
