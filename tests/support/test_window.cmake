# lumaro_test_window: another program's plain window for the end-to-end tests, driven over
# its stdin and reporting on its stdout (protocol in TestWindow.cpp).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(lumaro_test_window ${CMAKE_CURRENT_LIST_DIR}/TestWindow.cpp)
target_link_libraries(lumaro_test_window PRIVATE Qt6::Widgets)
set_target_properties(lumaro_test_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
