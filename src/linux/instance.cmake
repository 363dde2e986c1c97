# One running Lumaro per session, over a well-known name on the session bus (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
lumaro_library(linux_instance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DBusSingleInstance.cpp
          ${CMAKE_CURRENT_LIST_DIR}/QtAppRelauncher.cpp
  LINKS lumaro_platform lumaro_base Qt6::DBus Qt6::Core)
set_target_properties(lumaro_linux_instance PROPERTIES AUTOMOC ON)
