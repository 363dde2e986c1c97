# Run loop on the Qt event loop, bundle and data folders, the autostart entry (plain file IO),
# the allocator's free pages handed back.
lumaro_library(linux_core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtRunLoop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinuxFolders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XdgAutostartLoginItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GlibcHeapRelease.cpp
  LINKS lumaro_platform Qt6::Core)
target_compile_definitions(lumaro_linux_core PRIVATE
  LUMARO_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
