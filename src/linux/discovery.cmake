# Service discovery on the local network through the Avahi daemon's client library, run
# on the Qt event loop.
pkg_check_modules(AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)
find_package(Qt6 REQUIRED COMPONENTS Core)
lumaro_library(linux_discovery
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AvahiQtPoll.cpp ${CMAKE_CURRENT_LIST_DIR}/AvahiServiceDiscovery.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::Core PkgConfig::AVAHI_CLIENT)
