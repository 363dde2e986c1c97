# The idle monitor's desktop probes: window list, active window, RandR mirroring and DPMS
# on X, and the session's lock, activity and sleep signals over D-Bus (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
pkg_check_modules(XCB_PROBES REQUIRED IMPORTED_TARGET xcb xcb-randr)
lumaro_library(linux_probes
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LinuxSessionWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11ScreenProbes.cpp
  LINKS lumaro_platform lumaro_linux_desktop
  PRIVATE_LINKS PkgConfig::XCB_PROBES Qt6::DBus Qt6::Core)
set_target_properties(lumaro_linux_probes PROPERTIES AUTOMOC ON)
