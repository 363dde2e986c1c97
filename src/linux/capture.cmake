# Small reads of the screen (GetImage of a region; a redirected window's own pixmap through
# the Composite extension) for the plays that look at the page under the pet.
pkg_check_modules(XCB_CAPTURE REQUIRED IMPORTED_TARGET xcb xcb-composite)
lumaro_library(linux_capture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/X11ScreenSliceSource.cpp
  LINKS lumaro_platform lumaro_linux_desktop
  PRIVATE_LINKS PkgConfig::XCB_CAPTURE Threads::Threads)
