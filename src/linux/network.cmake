# HTTP over Qt Network.
find_package(Qt6 REQUIRED COMPONENTS Network)
lumaro_library(linux_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtHttpTransport.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::Network)
