# The web play's planning on a busy page: one choice of a play over a scanned page with
# every kind off its cooldown, and the line merge of a page's text fragments.
if(TARGET lumaro_webplay)
  lumaro_bench(webplay_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/webplay_bench.cpp
    LINKS lumaro_webplay lumaro_motion lumaro_platform lumaro_base)
endif()
