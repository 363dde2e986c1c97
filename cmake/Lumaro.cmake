# Helpers shared by every folder's CMakeLists.

# The subsystem libraries in build order. A folder is added only once it exists, so a
# subsystem can be started without touching this list again.
set(LUMARO_SUBSYSTEMS
  props motion characters characters/packs clips typing/layers typing stage
  motion/stage clips/view stage/view characters/view paper paper/view den
  fish/wire server characters/sync presence
  wellness stretch stretch/view desktopplay webplay webplay/view desktopplay/view desktop props/view windows webplay/scan desktopplay/scan world windows/view desktop/shell desktop/view
  menubar menubar/placement menubar/icon menubar/icon/view menubar/popover menubar/view)

macro(lumaro_add_subsystems)
  foreach(sub ${LUMARO_SUBSYSTEMS})
    if(EXISTS "${CMAKE_SOURCE_DIR}/src/${sub}/CMakeLists.txt")
      add_subdirectory(src/${sub})
    endif()
  endforeach()
endmacro()

# Adds every test folder, or only those named in LUMARO_TEST_FOLDERS. The target
# lumaro_tests builds every test program added.
macro(lumaro_add_test_folders)
  add_custom_target(lumaro_tests)
  file(GLOB _lumaro_test_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tests/*")
  list(SORT _lumaro_test_dirs)
  foreach(dir ${_lumaro_test_dirs})
    get_filename_component(_name "${dir}" NAME)
    set(_lumaro_wanted TRUE)
    if(LUMARO_TEST_FOLDERS AND NOT _name IN_LIST LUMARO_TEST_FOLDERS)
      set(_lumaro_wanted FALSE)
    endif()
    if(_lumaro_wanted AND NOT _name STREQUAL "support" AND EXISTS "${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# lumaro_library(<name> SOURCES ... LINKS ...): one static library per source folder,
# target name lumaro_<name>, headers included as "<folder>/<File>.hpp" from src/.
function(lumaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(lumaro_${name} STATIC ${ARG_SOURCES})
  target_include_directories(lumaro_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(lumaro_${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# The precompiled test headers, built once by a program of their own (the same flags as
# every test program, so each may reuse them), and the unity batches.
macro(lumaro_add_test_pch)
  if(LUMARO_PCH)
    add_executable(lumaro_test_pch "${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp")
    target_link_libraries(lumaro_test_pch PRIVATE GTest::gtest GTest::gtest_main GTest::gmock
                          nlohmann_json::nlohmann_json)
    # -fPIC as Qt asks of its users, so the Qt test programs may reuse the header too.
    target_compile_options(lumaro_test_pch PRIVATE -fPIC -pthread)
    if(LUMARO_SANITIZE OR LUMARO_TSAN)
      target_compile_options(lumaro_test_pch PRIVATE -O0 -g0)
    endif()
    if(LUMARO_SANITIZE)
      target_compile_options(lumaro_test_pch PRIVATE -fno-sanitize=address,undefined,float-cast-overflow)
    endif()
    target_precompile_headers(lumaro_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
      <algorithm> <chrono> <cmath> <functional> <map> <memory> <optional> <string>
      <string_view> <vector>)
  endif()
endmacro()

function(lumaro_speed_up_test name)
  if(LUMARO_PCH)
    # The same -pthread everywhere (some suites get it from GLib's flags): clang refuses a
    # header precompiled without it.
    target_compile_options(${name} PRIVATE -fPIC -pthread)
    target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
    target_precompile_headers(${name} REUSE_FROM lumaro_test_pch)
  endif()
  if(LUMARO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ takes a batched source for a header and warns that a fixture from its anonymous
      # namespace is the base of a test class; each source keeps its own names all the same.
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Gives a library a precompiled header of the heavy headers its sources include
# (LUMARO_PCH only), e.g. lumaro_library_pch(server <nlohmann/json.hpp>).
function(lumaro_library_pch name)
  if(LUMARO_PCH)
    target_precompile_headers(lumaro_${name} PRIVATE ${ARGN})
  endif()
endfunction()

# lumaro_test(<name> SOURCES ... LINKS ...): one GoogleTest program, each test case
# registered with CTest (or the whole program as one test, LUMARO_CTEST_PER_PROGRAM). Tests run headless; views use the offscreen Qt platform.
function(lumaro_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  if(LUMARO_SANITIZE OR LUMARO_TSAN)
    # Instrumented test code takes nearly twice as long to compile at -O1 as at -O0, and a
    # quarter longer with line tables; test code is most of CI's build. The code under test
    # keeps its optimisation level and line tables, so reports still name its lines.
    target_compile_options(${name} PRIVATE -O0 -g0)
  endif()
  if(LUMARO_SANITIZE)
    # The checks double the build of test code (every gtest and gmock template they
    # instantiate gets them) and test code is most of CI's build. The libraries under test
    # keep every check; test programs still link the sanitizer runtimes, so any access the
    # libraries make is checked and leaks are reported.
    target_compile_options(${name} PRIVATE -fno-sanitize=address,undefined,float-cast-overflow)
  endif()
  target_compile_definitions(${name} PRIVATE
    LUMARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUMARO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  lumaro_speed_up_test(${name})
  add_dependencies(lumaro_tests ${name})
  if(LUMARO_CTEST_PER_PROGRAM)
    # Brief output: only the failures' details reach the log.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
  endif()
endfunction()

# lumaro_bench(<name> SOURCES ... LINKS ...)
function(lumaro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
