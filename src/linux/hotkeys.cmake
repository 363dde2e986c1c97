# System-wide hot keys through X11 key grabs.
pkg_check_modules(XCB_HOTKEYS REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
lumaro_library(linux_hotkeys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/X11GlobalHotKeys.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS PkgConfig::XCB_HOTKEYS Threads::Threads)
