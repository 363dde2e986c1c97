# The desktop's keyboard and mouse activity (counts and times only) and its vertical wheel
# notches through XInput2 raw events, for the typing companion and the web play.
pkg_check_modules(XCB_INPUT_ACTIVITY REQUIRED IMPORTED_TARGET xcb xcb-xinput)
lumaro_library(linux_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/X11InputActivitySource.cpp
  LINKS lumaro_platform lumaro_linux_desktop
  PRIVATE_LINKS PkgConfig::XCB_INPUT_ACTIVITY Threads::Threads)
