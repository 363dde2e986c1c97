# What one read of the window list costs on a desktop of 40 windows (bench/perch_windows.sh
# starts it): the perch candidates and the per-frame read of the perched window.
if(TARGET lumaro_windows AND TARGET lumaro_linux_desktop)
  pkg_check_modules(XCB_PERCH_BENCH REQUIRED IMPORTED_TARGET xcb)
  lumaro_bench(perch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/perch_bench.cpp
    LINKS lumaro_windows lumaro_linux_desktop lumaro_platform_fake lumaro_platform lumaro_base PkgConfig::XCB_PERCH_BENCH)
endif()
