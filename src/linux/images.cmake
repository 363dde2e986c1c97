# Still pictures for the clip stage, read with Qt's image readers.
lumaro_library(linux_images
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtStageImageLoader.cpp
  LINKS lumaro_stage Qt6::Gui
  PRIVATE_LINKS Threads::Threads)
