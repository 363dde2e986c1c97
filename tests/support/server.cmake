# A loopback HTTP server that checks request signatures on its own (Qt Network, OpenSSL),
# and the watch that holds every log line and error text of a server test program
# against the secrets the program handled.
find_package(Qt6 REQUIRED COMPONENTS Network)
lumaro_library(testsupport_server
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SecretWatch.cpp
  LINKS Qt6::Core lumaro_platform GTest::gtest
  PRIVATE_LINKS Qt6::Network OpenSSL::Crypto lumaro_base)
target_include_directories(lumaro_testsupport_server PUBLIC "${CMAKE_SOURCE_DIR}/tests")
