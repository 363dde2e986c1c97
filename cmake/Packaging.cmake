# The installed app and its Debian package (cpack in the build folder makes
# lumaro_<version>_amd64.deb): /usr/bin/lumaro, the generated resources in
# /usr/share/lumaro/resources (where the binary looks beside ../share), the desktop entry
# that claims the pairing links' scheme, and the icon in the icon theme's sizes.
# Installing the package registers the scheme through the desktop database: the desktop-file
# utilities' dpkg trigger on /usr/share/applications rebuilds its cache.
include(GNUInstallDirs)

if(EXISTS "${CMAKE_SOURCE_DIR}/tools/artgen/CMakeLists.txt")
  add_subdirectory(tools/appicon)
endif()

install(TARGETS lumaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The resource folder as the build leaves it beside the binary (art and hand-written files).
install(DIRECTORY "${CMAKE_BINARY_DIR}/bin/resources/" DESTINATION ${CMAKE_INSTALL_DATADIR}/lumaro/resources)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lumaro.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(DEFINED LUMARO_ICON_FOLDER)
  install(DIRECTORY "${LUMARO_ICON_FOLDER}/hicolor" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lumaro")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Lumaro")
set(CPACK_PACKAGE_CONTACT "Lumaro <hello@lumaro.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A cat that lives on your desktop")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackConfig.cmake")
# lumaro_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# The libraries the binary links, as dpkg-shlibdeps finds their packages (run on the binary
# alone by PackagingDepends.cmake when cpack starts).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_LUMARO_BINARY "${CMAKE_BINARY_DIR}/bin/lumaro")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/PackagingDepends.cmake")
# The desktop database (and with it the scheme's handler) is kept by the desktop-file
# utilities' trigger; links are opened through the desktop's URL opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
# Most of the payload is already compressed (PNG, video): a quick compressor costs little.
set(CPACK_DEBIAN_COMPRESSION_TYPE "zstd")
include(CPack)
