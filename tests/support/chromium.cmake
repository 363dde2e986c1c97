# A real browser on a local page with the accessibility bus running (Chromium on a desktop
# of its own, AccessibleDesktop), for the tests that read other applications' pages, with
# the waits for reads of its accessibility tree (AccessibilityTreeWaits) and the page's own
# boxes (PageBoxes.hpp). AtspiChromiumRig.hpp is header only: its users link the Linux
# backends it makes.
lumaro_library(testsupport_chromium
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChromiumPage.cpp ${CMAKE_CURRENT_LIST_DIR}/AccessibilityTreeWaits.cpp
  LINKS lumaro_testsupport_desktop lumaro_testsupport_server lumaro_platform nlohmann_json::nlohmann_json Qt6::Core)
target_include_directories(lumaro_testsupport_chromium PUBLIC "${CMAKE_SOURCE_DIR}/tests")
