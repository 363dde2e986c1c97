# The power-saving mode from power-profiles-daemon on the system bus (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
lumaro_library(linux_power
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PowerProfilesPowerMode.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Core)
set_target_properties(lumaro_linux_power PROPERTIES AUTOMOC ON)
