# The headless world most world and view suites build on (tests/world/WorldFixture.*):
# compiled once here, not again in each of the fifty programs that use it.
add_library(lumaro_testsupport_world STATIC "${CMAKE_SOURCE_DIR}/tests/world/WorldFixture.cpp")
target_include_directories(lumaro_testsupport_world PUBLIC "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(lumaro_testsupport_world PUBLIC lumaro_world lumaro_platform_fake lumaro_motion_stage
                      lumaro_stage lumaro_clips lumaro_base GTest::gtest)
