# The installed app and its Debian package (cpack in the build folder makes
# lumaro_<version>_amd64.deb): /usr/bin/lumaro (stripped), the generated resources in
# /usr/share/lumaro/resources (where the binary looks beside ../share), the desktop entry
# that claims the pairing links' scheme, the icon in the icon theme's sizes, the tray head's
# states as the theme's status icons, the manual page, and the copyright file and changelog
# in /usr/share/doc/lumaro.
# Installing the package registers the scheme through the desktop database: the desktop-file
# utilities' dpkg trigger on /usr/share/applications rebuilds its cache.
# scripts/check-package runs lintian on the package.
include(GNUInstallDirs)

if(EXISTS "${CMAKE_SOURCE_DIR}/tools/artgen/CMakeLists.txt")
  add_subdirectory(tools/appicon)
endif()
add_subdirectory(tools/trayicons)

install(TARGETS lumaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The resource folder as the build leaves it beside the binary (art and hand-written files).
install(DIRECTORY "${CMAKE_BINARY_DIR}/bin/resources/" DESTINATION ${CMAKE_INSTALL_DATADIR}/lumaro/resources)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lumaro.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(DEFINED LUMARO_ICON_FOLDER)
  install(DIRECTORY "${LUMARO_ICON_FOLDER}/hicolor" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()
# A component of its own too, so a test can install just these (the package holds them all).
install(DIRECTORY "${LUMARO_TRAY_ICON_FOLDER}/hicolor" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
  COMPONENT lumaro_tray_icons)

# The manual page (with this version in its header) and the changelog, compressed the way
# Debian wants them: gzip -9, without the name and time stamp that would make two builds
# differ. Made when CMake configures; editing either file configures again.
function(lumaro_gzip source output)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${output}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()
set(_lumaro_packaging "${CMAKE_BINARY_DIR}/packaging")
configure_file("${CMAKE_SOURCE_DIR}/packaging/lumaro.1" "${_lumaro_packaging}/lumaro.1" @ONLY)
lumaro_gzip("${_lumaro_packaging}/lumaro.1" "${_lumaro_packaging}/lumaro.1.gz")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/packaging/changelog")
lumaro_gzip("${CMAKE_SOURCE_DIR}/packaging/changelog" "${_lumaro_packaging}/changelog.gz")
install(FILES "${_lumaro_packaging}/lumaro.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A native package (its version has no Debian revision): its changelog is changelog.gz.
install(FILES "${_lumaro_packaging}/changelog.gz" "${CMAKE_SOURCE_DIR}/packaging/copyright"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumaro)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lumaro")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Lumaro")
set(CPACK_PACKAGE_CONTACT "Lumaro <hello@lumaro.app>")
# The Description field: cpack puts the summary first, as the synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated cat companion for the desktop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Lumaro puts an animated cat over the desktop of an X11 session. The cat
walks, sits and plays over the windows and the desktop, and keeps the user
company at the desk with stretch breaks and reminders to stand up and drink.

An icon in the system tray opens its menu. Opening a pairing link
(pelko-pair://) in a browser or with xdg-open joins this computer to the
user's account, so that the pet is shared with the user's other devices.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackConfig.cmake")
# lumaro_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# The packaged binary is stripped of its symbols (and of any debug information a build
# configured with it has; the product build has none). No -dbgsym package: CPack's split of
# it asks `file` about every installed file and compresses the debug information again,
# making cpack take ten minutes instead of one.
set(CPACK_STRIP_FILES ON)
# Depends: the libraries the binary links, as dpkg-shlibdeps finds their packages (run on
# the binary alone by PackagingDepends.cmake when cpack starts), then these. The icon theme
# holds the index its cache trigger needs for the icons' folders.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
set(CPACK_LUMARO_BINARY "${CMAKE_BINARY_DIR}/bin/lumaro")
# PackagingDepends.cmake also checks that the changelog's latest entry is this version.
set(CPACK_LUMARO_CHANGELOG "${CMAKE_SOURCE_DIR}/packaging/changelog")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/PackagingDepends.cmake")
# The desktop database (and with it the scheme's handler) is kept by the desktop-file
# utilities' trigger; links are opened through the desktop's URL opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
# xz: what every dpkg and archive tool reads (zstd only since dpkg 1.21.18, and not by
# some tools that unpack packages).
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
if(LUMARO_SANITIZE OR LUMARO_TSAN)
  # A checked build's package is made only by its tests, which read what it holds: gzip
  # makes it in a fifth of xz's time.
  set(CPACK_DEBIAN_COMPRESSION_TYPE "gzip")
endif()
# Up to four threads compress it (the art is 80 MB): 40 s instead of 100.
set(CPACK_THREADS -4)
include(CPack)
