# A presence relay for tests over loopback (HTTP and its live WebSocket, plain or TLS),
# and the program lumaro-test-relay that serves one for end-to-end tests of the app.
find_package(Qt6 REQUIRED COMPONENTS Network WebSockets)
lumaro_library(testsupport_relay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoopbackRelay.cpp
  LINKS lumaro_testsupport_server nlohmann_json::nlohmann_json
  PRIVATE_LINKS Qt6::Network Qt6::WebSockets)
target_include_directories(lumaro_testsupport_relay PUBLIC "${CMAKE_SOURCE_DIR}/tests")

add_executable(lumaro_test_relay ${CMAKE_CURRENT_LIST_DIR}/RelayMain.cpp)
target_include_directories(lumaro_test_relay PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(lumaro_test_relay PRIVATE lumaro_testsupport_relay Qt6::Core)
set_target_properties(lumaro_test_relay PROPERTIES
  OUTPUT_NAME lumaro-test-relay
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
