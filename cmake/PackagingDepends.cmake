# Read by cpack at its start (CPACK_PROJECT_CONFIG_FILE): the package's Depends, from
# dpkg-shlibdeps on the binary, the one ELF file the package holds, followed by the ones
# Packaging.cmake names. CPack's own pass asks `file` about every installed file (a thousand
# resources) first, which takes a minute.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The changelog's latest entry is the version being packaged.
  file(STRINGS "${CPACK_LUMARO_CHANGELOG}" _lumaro_latest LIMIT_COUNT 1)
  if(NOT _lumaro_latest MATCHES "^lumaro \\(([^)]+)\\) ")
    message(FATAL_ERROR "${CPACK_LUMARO_CHANGELOG} does not begin with an entry of lumaro: ${_lumaro_latest}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "${CPACK_LUMARO_CHANGELOG}'s latest entry is ${CMAKE_MATCH_1}, not ${CPACK_PACKAGE_VERSION}: add an entry for this version")
  endif()

  if(NOT EXISTS "${CPACK_LUMARO_BINARY}")
    message(FATAL_ERROR "no ${CPACK_LUMARO_BINARY}: build the lumaro target first")
  endif()
  set(_lumaro_shlibdeps "${CPACK_PACKAGE_DIRECTORY}/_shlibdeps")
  # dpkg-shlibdeps reads the source package's control file; an empty one will do.
  file(REMOVE_RECURSE "${_lumaro_shlibdeps}")
  file(WRITE "${_lumaro_shlibdeps}/debian/control" "")
  execute_process(COMMAND dpkg-shlibdeps -O "${CPACK_LUMARO_BINARY}"
    WORKING_DIRECTORY "${_lumaro_shlibdeps}"
    RESULT_VARIABLE _lumaro_result
    OUTPUT_VARIABLE _lumaro_depends
    ERROR_VARIABLE _lumaro_errors)
  file(REMOVE_RECURSE "${_lumaro_shlibdeps}")
  if(NOT _lumaro_result EQUAL 0 OR NOT _lumaro_depends MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_LUMARO_BINARY}: ${_lumaro_errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" _lumaro_depends "${_lumaro_depends}")
  string(STRIP "${_lumaro_depends}" _lumaro_depends)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_lumaro_depends}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
