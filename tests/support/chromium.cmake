# A real browser on a local page with the accessibility bus running (its own Xvfb,
# openbox, session bus, accessibility bus launcher and Chromium), for the tests that read
# other applications' pages, with the waits for reads of its accessibility tree
# (AccessibilityTreeWaits) and the page's own boxes (PageBoxes.hpp). AtspiChromiumRig.hpp
# is header only: its users link the Linux backends it makes.
find_package(Qt6 REQUIRED COMPONENTS DBus)
pkg_check_modules(XCB_CHROMIUM_PAGE REQUIRED IMPORTED_TARGET xcb)
lumaro_library(testsupport_chromium
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChromiumPage.cpp ${CMAKE_CURRENT_LIST_DIR}/AccessibilityTreeWaits.cpp
  LINKS lumaro_testsupport_server lumaro_platform nlohmann_json::nlohmann_json Qt6::Core
  PRIVATE_LINKS Qt6::DBus PkgConfig::XCB_CHROMIUM_PAGE)
target_include_directories(lumaro_testsupport_chromium PUBLIC "${CMAKE_SOURCE_DIR}/tests")
