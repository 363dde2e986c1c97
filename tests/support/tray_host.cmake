# A desktop panel's tray for the tests: the status-notifier watcher with a host registered
# (in-process for the tray backend's tests; as the program lumaro_test_tray_host beside each
# end-to-end app), the host's reads of an item, and the private session bus each app gets.
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(lumaro_test_tray_host ${CMAKE_CURRENT_LIST_DIR}/TrayHostMain.cpp ${CMAKE_CURRENT_LIST_DIR}/TestTrayWatcher.cpp)
target_include_directories(lumaro_test_tray_host PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(lumaro_test_tray_host PRIVATE Qt6::DBus)
lumaro_library(testsupport_trayhost
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TestTrayWatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusNotifierProbe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestTrayHost.cpp
  LINKS Qt6::DBus)
target_include_directories(lumaro_testsupport_trayhost PUBLIC "${CMAKE_SOURCE_DIR}/tests")
lumaro_build_tree_paths(lumaro_testsupport_trayhost LUMARO_TEST_TRAY_HOST_IN_TREE "$<TARGET_FILE:lumaro_test_tray_host>")
add_dependencies(lumaro_testsupport_trayhost lumaro_test_tray_host)
set_target_properties(lumaro_test_tray_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
