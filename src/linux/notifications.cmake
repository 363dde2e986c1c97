# Reminder notifications with buttons through the desktop's notification server (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
lumaro_library(linux_notifications
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FreedesktopNotifications.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Core)
set_target_properties(lumaro_linux_notifications PROPERTIES AUTOMOC ON)
