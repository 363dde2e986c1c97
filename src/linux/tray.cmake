# The tray icon (QSystemTrayIcon: status notifier or XEmbed; the XEmbed tray's colours read
# over Qt's X connection) and the desktop's colour-scheme preference from the settings
# portal (Qt D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus Widgets)
pkg_check_modules(XCB_TRAY REQUIRED IMPORTED_TARGET xcb)
lumaro_library(linux_tray
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtStatusItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PortalColorScheme.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::DBus Qt6::Widgets Qt6::Gui Qt6::Core PkgConfig::XCB_TRAY)
set_target_properties(lumaro_linux_tray PROPERTIES AUTOMOC ON)
