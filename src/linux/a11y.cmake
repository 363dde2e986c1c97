# Whether a screen reader runs, and whether the desktop's assistive-technology support is
# on (the desktop plays' Accessibility permission), from the accessibility bus launcher's
# status on the session bus (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
lumaro_library(linux_a11y
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AtspiScreenReaderSetting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AtspiAccessibilityPermission.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Core)
set_target_properties(lumaro_linux_a11y PROPERTIES AUTOMOC ON)
