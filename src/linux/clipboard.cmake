# The clipboard's plain text through QClipboard (Qt Gui).
lumaro_library(linux_clipboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtClipboard.cpp
  LINKS lumaro_platform
  PRIVATE_LINKS Qt6::Gui)
