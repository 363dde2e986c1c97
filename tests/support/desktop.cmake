# A private desktop with the accessibility bus running (Xvfb, a session bus, openbox and the
# accessibility bus launcher), which the Chromium page, the helper window's widgets and the
# desktop plays' scenarios start under them; ScopedEnvironment.hpp is header only.
find_package(Qt6 REQUIRED COMPONENTS DBus)
pkg_check_modules(XCB_ACCESSIBLE_DESKTOP REQUIRED IMPORTED_TARGET xcb)
lumaro_library(testsupport_desktop
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessibleDesktop.cpp
  LINKS lumaro_testsupport_server Qt6::Core
  PRIVATE_LINKS Qt6::DBus PkgConfig::XCB_ACCESSIBLE_DESKTOP)
target_include_directories(lumaro_testsupport_desktop PUBLIC "${CMAKE_SOURCE_DIR}/tests")
