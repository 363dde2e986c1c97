# The computer's display name: systemd-hostnamed's PrettyHostname over Qt D-Bus, else the
# kernel's host name.
find_package(Qt6 REQUIRED COMPONENTS DBus)
lumaro_library(linux_hostname
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostnamedHostName.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Core)
