# The desktop panel's view of X: window list, pointer and its global monitor, input and
# bounding shapes, panel hints, compositing manager, XSETTINGS, and the screens (Qt).
pkg_check_modules(XCB_DESKTOP REQUIRED IMPORTED_TARGET xcb xcb-shape xcb-xinput xcb-xkb xcb-xfixes xcb-randr)
lumaro_library(linux_desktop
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/X11Connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11CompositorWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11GlobalPointerMonitor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11ManagerSelection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11PanelWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11PointerState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11ReduceMotionSetting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11ScreenList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11SettingsWire.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11WindowList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11WandInputSource.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS PkgConfig::XCB_DESKTOP Qt6::Gui Threads::Threads)
