# Idle time and screen-saver state through the X screen-saver extension.
pkg_check_modules(XCB_IDLE REQUIRED IMPORTED_TARGET xcb xcb-screensaver)
lumaro_library(linux_idle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/X11SystemIdle.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS PkgConfig::XCB_IDLE)
