# A loopback HTTP server that checks request signatures on its own (Qt Network, OpenSSL).
find_package(Qt6 REQUIRED COMPONENTS Network)
lumaro_library(testsupport_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp
  LINKS Qt6::Core
  PRIVATE_LINKS Qt6::Network OpenSSL::Crypto)
target_include_directories(lumaro_testsupport_server PUBLIC "${CMAKE_SOURCE_DIR}/tests")
