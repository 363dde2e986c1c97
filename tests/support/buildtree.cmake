# The build folder, for the test code that uses what the build makes (the app, the helper
# programs, the generated art): the one test source compiled for each build folder on its
# own. Its users name those files relative to it (lumaro_build_tree_paths).
configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildTree.cpp.in" "${CMAKE_CURRENT_BINARY_DIR}/BuildTree.cpp" @ONLY)
add_library(lumaro_testsupport_buildtree STATIC "${CMAKE_CURRENT_BINARY_DIR}/BuildTree.cpp")
target_include_directories(lumaro_testsupport_buildtree PUBLIC "${CMAKE_SOURCE_DIR}/tests")
