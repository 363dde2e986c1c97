# The desktop keyring through libsecret.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
lumaro_library(linux_secrets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LibsecretStore.cpp
  LINKS lumaro_platform lumaro_crypto
  PRIVATE_LINKS PkgConfig::LIBSECRET)
