# Helpers shared by every folder's CMakeLists.

# The subsystem libraries in build order. A folder is added only once it exists, so a
# subsystem can be started without touching this list again.
set(LUMARO_SUBSYSTEMS
  props motion characters characters/packs clips typing/layers typing stage
  motion/stage clips/view stage/view characters/view paper paper/view
  fish/wire bump server characters/sync presence
  wellness presence/transport presence/lan presence/coordinator presence/view presence/store fish onboarding festivals updater updater/qt stretch stretch/view desktopplay webplay webplay/view desktopplay/view desktop props/view windows webplay/scan desktopplay/scan world windows/view desktop/shell festivals/view desktop/view fish/view onboarding/view
  den den/shelves festivals/lily den/sections menubar menubar/placement menubar/icon menubar/icon/view menubar/popover menubar/view
  menubar/language
  den/today den/settings/care den/settings/devices den/plays den/settings/desk den/settings/general
  den/settings/erase den/settings/more den/windows den/settings
  den/shelves/view den/today/view den/settings/care/view den/settings/devices/view menubar/language/view
  den/plays/view den/settings/desk/view den/settings/general/view den/settings/erase/view den/settings/more/view
  den/windows/view den/settings/view
  den/sections/view den/view)

macro(lumaro_add_subsystems)
  foreach(sub ${LUMARO_SUBSYSTEMS})
    if(EXISTS "${CMAKE_SOURCE_DIR}/src/${sub}/CMakeLists.txt")
      add_subdirectory(src/${sub})
    endif()
  endforeach()
endmacro()

# Adds every test folder, or only those named in LUMARO_TEST_FOLDERS. The tree under tests/
# mirrors src/: a folder's CMakeLists adds its sub-folders through lumaro_add_test_subfolders.
# LUMARO_TEST_FOLDERS names folders by their path under tests/ ("presence/lan"); a name selects
# that folder's own programs, not its sub-folders'. The target lumaro_tests builds every test
# program added.
macro(lumaro_add_test_folders)
  add_custom_target(lumaro_tests)
  _lumaro_add_test_children("")
endmacro()

# The sub-folders of the current test folder that hold a CMakeLists, each added if wanted.
function(lumaro_add_test_subfolders)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  _lumaro_add_test_children("${rel}")
endfunction()

function(_lumaro_add_test_children rel)
  if(rel STREQUAL "")
    set(base "${CMAKE_SOURCE_DIR}/tests")
    set(prefix "")
  else()
    set(base "${CMAKE_SOURCE_DIR}/tests/${rel}")
    set(prefix "${rel}/")
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${base}" "${base}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${base}/${child}" AND NOT "${prefix}${child}" STREQUAL "support")
      _lumaro_add_test_folder("${prefix}${child}")
    endif()
  endforeach()
endfunction()

# A folder named in the filter (or every folder, without one) is added, and its CMakeLists
# adds its sub-folders; a folder that only holds named ones is passed through without its
# own programs.
function(_lumaro_add_test_folder rel)
  set(dir "${CMAKE_SOURCE_DIR}/tests/${rel}")
  set(wanted TRUE)
  set(below FALSE)
  if(LUMARO_TEST_FOLDERS)
    if(NOT rel IN_LIST LUMARO_TEST_FOLDERS)
      set(wanted FALSE)
    endif()
    foreach(name IN LISTS LUMARO_TEST_FOLDERS)
      string(FIND "${name}" "${rel}/" at)
      if(at EQUAL 0)
        set(below TRUE)
      endif()
    endforeach()
  endif()
  if(wanted AND EXISTS "${dir}/CMakeLists.txt")
    add_subdirectory("${dir}")
  elseif(below OR (wanted AND NOT EXISTS "${dir}/CMakeLists.txt"))
    _lumaro_add_test_children("${rel}")
  endif()
endfunction()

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
    _lumaro_test_pch_flags(lumaro_test_pch)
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

# The Qt headers most views, backends and their tests include. Parsing them takes seconds
# per translation unit, so under LUMARO_PCH they are precompiled once per flag set: once
# for the libraries and programs (lumaro_qt_pch) and once, beside the test headers, for
# the test programs (lumaro_test_qt_pch). Every target under src/ and tests/ that sees Qt's
# headers through its links reuses one of them (see lumaro_qt_pch_pass below).
set(LUMARO_QT_GUI_PCH_HEADERS
  <QByteArray> <QCoreApplication> <QDeadlineTimer> <QObject> <QPointer> <QPointF> <QRect>
  <QRectF> <QSizeF> <QString> <QStringList> <QTimer> <QVariant>
  <QColor> <QFont> <QFontMetricsF> <QGuiApplication> <QImage> <QMouseEvent> <QPainter>
  <QPainterPath> <QPixmap> <QTransform>)
set(LUMARO_QT_PCH_HEADERS ${LUMARO_QT_GUI_PCH_HEADERS}
  <QApplication> <QWidget>
  <QDBusArgument> <QDBusConnection> <QDBusMessage> <QDBusPendingCallWatcher>
  <QDBusPendingReply> <QDBusVariant>)
# Sources that include these C headers do not get the Qt header: they use `signals` as a
# name, which Qt's keyword macros take.
set(LUMARO_QT_PCH_CLASHES "^[ \t]*#[ \t]*include[ \t]*<(glib|gio/|atspi/|libsecret/|gtk/)")

# lumaro_no_qt_pch(<target>): the target keeps the Qt headers out of its precompiled
# header, e.g. when its sources use one of Qt's keywords (emit, slots, signals) as a name
# ahead of any Qt header.
function(lumaro_no_qt_pch target)
  set_property(TARGET ${target} PROPERTY LUMARO_NO_QT_PCH ON)
endfunction()

# A header without the time it was written in it, so ccache finds the programs that use a
# header written again by a clean build.
function(_lumaro_pch_holder target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# The flags every test program compiles with, for the programs that hold their headers.
function(_lumaro_test_pch_flags target)
  _lumaro_pch_holder(${target})
  lumaro_test_code(${target})
endfunction()

# lumaro_test_code(<target>): a library or helper program under tests/ compiles as the test
# programs do (see lumaro_test), so every build of one compiler shares its objects, and it
# reuses the test programs' precompiled headers (lumaro_qt_pch_pass).
function(lumaro_test_code target)
  # Test code's flags (see LUMARO_CODE_FLAGS).
  set_property(TARGET ${target} PROPERTY LUMARO_TEST_CODE ON)
  if(LUMARO_PCH)
    # The test headers' -pthread (clang refuses a header precompiled without it) and -fPIC,
    # which Qt asks of its users, so the Qt test programs may reuse the header too.
    target_compile_options(${target} PRIVATE -fPIC -pthread)
  endif()
endfunction()

# lumaro_build_tree_paths(<target> <NAME> <path> [<NAME> <path> ...]): compile definitions
# NAME="<path relative to the build folder>" (a generator expression may give the path),
# made whole again by inBuildTree() (support/BuildTree.hpp, linked here). Test code names
# what the build makes this way: a definition holding the build folder would differ in every
# build of the tree, and so would every object compiled with it.
function(lumaro_build_tree_paths target)
  set(definitions "")
  while(ARGN)
    list(POP_FRONT ARGN name path)
    list(APPEND definitions "${name}=\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\"")
  endwhile()
  target_compile_definitions(${target} PRIVATE ${definitions})
  target_link_libraries(${target} PRIVATE lumaro_testsupport_buildtree)
endfunction()

# Whether <target> sees the headers of a Qt module whose target name matches <pattern>: it
# links the module, or a target whose interface passes it on.
function(_lumaro_sees_qt target pattern out)
  set(todo ${target})
  set(seen "")
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "${pattern}")
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(item STREQUAL target)
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:...> (a static library's private links) passes no headers on.
      if(link AND NOT link MATCHES "\\$<")
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_lumaro_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumaro_collect_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The world's header and what it includes take seconds to parse, and most of the app's
# views, the den, the tray and their tests include it: under LUMARO_PCH the targets that
# see lumaro_world get it precompiled beside their other headers.
set(LUMARO_WORLD_PCH_HEADERS "${CMAKE_SOURCE_DIR}/src/world/PlaygroundWorld.hpp")

# A library that holds precompiled headers for others (it defines nothing). With `world`,
# it sees the world's include folders without depending on the world, so the world may
# reuse it as well.
function(_lumaro_pch_library name world)
  add_library(${name} STATIC "${CMAKE_SOURCE_DIR}/cmake/QtPch.cpp")
  _lumaro_pch_holder(${name})
  if(world)
    target_include_directories(${name} PRIVATE
      "$<TARGET_PROPERTY:lumaro_world,INTERFACE_INCLUDE_DIRECTORIES>")
    target_compile_definitions(${name} PRIVATE
      "$<TARGET_PROPERTY:lumaro_world,INTERFACE_COMPILE_DEFINITIONS>")
  endif()
endfunction()

# A flavour's headers (qt, world or world_qt) after `base`, and whether it sees the world.
function(_lumaro_pch_flavour flavour base out_headers out_world)
  set(headers ${base})
  set(with_world FALSE)
  if(flavour MATCHES "qt")
    list(APPEND headers ${LUMARO_QT_PCH_HEADERS})
  endif()
  if(flavour MATCHES "world")
    list(APPEND headers ${LUMARO_WORLD_PCH_HEADERS})
    set(with_world TRUE)
  endif()
  set(${out_headers} ${headers} PARENT_SCOPE)
  set(${out_world} ${with_world} PARENT_SCOPE)
endfunction()

# Runs once every folder is added: gives each Qt-using target under src/, tests/ and bench/ the
# precompiled Qt headers of its flag set, and each target that sees the world the world's
# header too. The tools build with flags of their own, so each gets a header of its own;
# the fuzz targets (two sources) are left alone.
function(lumaro_qt_pch_pass)
  if(NOT LUMARO_PCH OR NOT LUMARO_QT_PCH)
    return()
  endif()
  _lumaro_collect_targets("${CMAKE_SOURCE_DIR}" targets)
  # Four flavours for libraries and programs (qt, world, world_qt) and for test code (the
  # test programs, and the tests' libraries and helper programs: LUMARO_TEST_CODE).
  # The libraries of LUMARO_UNOPTIMISED_LIBS have headers of their own, made at -O0 (_o0).
  foreach(level "" _o0)
    set(libs_qt${level} "")
    set(libs_world${level} "")
    set(libs_world_qt${level} "")
  endforeach()
  set(tests_qt "")
  set(tests_world "")
  set(tests_world_qt "")
  set(tools "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(opted_out ${target} LUMARO_NO_QT_PCH)
    get_target_property(test_program ${target} LUMARO_TEST_PROGRAM)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/(src|tests|tools|bench)(/|$)" OR own OR opted_out)
      continue()
    endif()
    _lumaro_sees_qt(${target} "^Qt6?::" qt)
    set(world FALSE)
    if(TARGET lumaro_world AND NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/tools(/|$)")
      _lumaro_sees_qt(${target} "^lumaro_world$" world)
    endif()
    if(NOT qt AND NOT world)
      continue()
    endif()
    # Sources that cannot follow Qt's headers: a test program keeps its plain test header;
    # another target compiles them without a precompiled header.
    set(clashing "")
    if(qt)
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(source MATCHES "\\$<")
          continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
        if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
          file(STRINGS "${path}" hits REGEX "${LUMARO_QT_PCH_CLASHES}")
          if(hits)
            list(APPEND clashing "${path}")
          endif()
        endif()
      endforeach()
    endif()
    if(test_program)
      if(clashing)
        if(world)
          list(APPEND tests_world ${target})
        endif()
      elseif(qt AND world)
        list(APPEND tests_world_qt ${target})
      elseif(qt)
        list(APPEND tests_qt ${target})
      else()
        list(APPEND tests_world ${target})
      endif()
    else()
      if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tools(/|$)")
        _lumaro_sees_qt(${target} "^Qt6?::(Gui|Widgets)$" gui)
        if(gui)
          list(APPEND tools ${target})
        endif()
      else()
        get_target_property(unoptimised ${target} LUMARO_UNOPTIMISED)
        get_target_property(test_code ${target} LUMARO_TEST_CODE)
        set(kind libs)
        set(level "")
        if(test_code)
          # The tests' libraries and helper programs compile with the test programs' flags.
          set(kind tests)
        elseif(unoptimised)
          set(level _o0)
        endif()
        if(qt AND world)
          list(APPEND ${kind}_world_qt${level} ${target})
        elseif(qt)
          list(APPEND ${kind}_qt${level} ${target})
        else()
          list(APPEND ${kind}_world${level} ${target})
        endif()
      endif()
      foreach(path IN LISTS clashing)
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endforeach()
    endif()
  endforeach()

  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus)
  # ccache reads the header's text, so each user finds every header in it.
  set(qt_includes "")
  foreach(module Core Gui Widgets DBus)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND qt_includes ${dirs})
  endforeach()
  get_target_property(test_headers lumaro_test_pch PRECOMPILE_HEADERS)

  # Libraries and programs.
  foreach(flavour qt world world_qt qt_o0 world_o0 world_qt_o0)
    if(NOT libs_${flavour})
      continue()
    endif()
    set(holder lumaro_${flavour}_pch)
    _lumaro_pch_flavour(${flavour} "" headers with_world)
    _lumaro_pch_library(${holder} ${with_world})
    if(flavour MATCHES "_o0$")
      target_compile_options(${holder} PRIVATE -O0)
    endif()
    if(flavour MATCHES "qt")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets Qt6::DBus)
      target_compile_options(${holder} PRIVATE -fPIC -pthread)
    endif()
    target_precompile_headers(${holder} PRIVATE ${headers})
    foreach(target IN LISTS libs_${flavour})
      if(flavour MATCHES "qt")
        # Flags as the header's: clang refuses a header precompiled without -pthread.
        target_compile_options(${target} PRIVATE -fPIC -pthread)
        target_include_directories(${target} SYSTEM PRIVATE ${qt_includes})
      endif()
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${holder})
    endforeach()
  endforeach()

  # Test code: the test headers first.
  foreach(flavour qt world world_qt)
    if(NOT tests_${flavour})
      continue()
    endif()
    set(holder lumaro_test_${flavour}_pch)
    _lumaro_pch_flavour(${flavour} "${test_headers}" headers with_world)
    _lumaro_pch_library(${holder} ${with_world})
    target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
    if(flavour MATCHES "qt")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets Qt6::DBus)
    endif()
    _lumaro_test_pch_flags(${holder})
    target_precompile_headers(${holder} PRIVATE ${headers})
    foreach(target IN LISTS tests_${flavour})
      if(flavour MATCHES "qt")
        target_include_directories(${target} SYSTEM PRIVATE ${qt_includes})
      endif()
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${holder})
    endforeach()
  endforeach()

  foreach(target IN LISTS tools)
    _lumaro_pch_holder(${target})
    target_precompile_headers(${target} PRIVATE ${LUMARO_QT_GUI_PCH_HEADERS})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL lumaro_qt_pch_pass)

# lumaro_test(<name> SOURCES ... LINKS ...): one GoogleTest program, each test case
# registered with CTest (or the whole program as one test, LUMARO_CTEST_PER_PROGRAM). Tests run headless; views use the offscreen Qt platform.
function(lumaro_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_property(TARGET ${name} PROPERTY LUMARO_TEST_PROGRAM ON)
  # Test code compiles without optimisation, debug information or the address and
  # undefined-behaviour checks in every build (see LUMARO_CODE_FLAGS): test code is most of
  # the tree, it takes twice as long optimised and twice again checked, and so each build of
  # one compiler reuses the others' test objects. The code under test keeps its flags, so
  # reports still name its lines.
  set_property(TARGET ${name} PROPERTY LUMARO_TEST_CODE ON)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    LUMARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUMARO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  lumaro_speed_up_test(${name})
  add_dependencies(lumaro_tests ${name})
  if(LUMARO_CTEST_PER_PROGRAM)
    # Brief output: only the failures' details reach the log.
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
    # A clean clone has no timings of earlier runs, so CTest would start the programs in the
    # order they are declared and a long real-time program could come last and run alone.
    # The programs that take minutes say so and start first.
    if(ARG_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    elseif(name MATCHES "^e2e_")
      set_tests_properties(${name} PROPERTIES COST 60)
    endif()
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
