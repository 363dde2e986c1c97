# Whether a screen reader runs, and whether the desktop's assistive-technology support is
# on (the desktop plays' Accessibility permission), from the accessibility bus launcher's
# status on the session bus (Qt D-Bus); and other applications' accessibility trees for the
# page scans through libatspi (AT-SPI 2) on a thread of their own.
find_package(Qt6 REQUIRED COMPONENTS DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 glib-2.0 gobject-2.0)
lumaro_library(linux_a11y
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AtspiScreenReaderSetting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AtspiAccessibilityPermission.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AtspiAccessibilityTree.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Core PkgConfig::ATSPI)
set_target_properties(lumaro_linux_a11y PROPERTIES AUTOMOC ON)
# GLib's and Qt's headers do not share a translation unit (Qt's signals/slots macros).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/AtspiAccessibilityTree.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
