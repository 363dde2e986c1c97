# Whether a screen reader runs, from the accessibility bus's status on the session bus
# (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
lumaro_library(linux_a11y
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AtspiScreenReaderSetting.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Core)
set_target_properties(lumaro_linux_a11y PROPERTIES AUTOMOC ON)
