# The den window over the real sections and shelves, offscreen: its first paint at 980x720
# (goal: at most 100 ms) and a switch between the companions (30 tiles and more) and the
# cat trees (goal: at most 20 ms a switch, repainted), Release.
if(TARGET lumaro_den_view_sections)
  lumaro_bench(den_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/den/den_bench.cpp ${CMAKE_SOURCE_DIR}/tests/den/sections/DenSectionsFixture.cpp
    LINKS lumaro_den_view_sections lumaro_den_view lumaro_den_sections_view lumaro_den_sections lumaro_world
          lumaro_wellness lumaro_platform_fake lumaro_base GTest::gtest Qt6::Widgets)
  target_include_directories(den_bench PRIVATE "${CMAKE_SOURCE_DIR}/tests")
endif()
