# What listening to the system audio costs: the meter's stream over a private PulseAudio
# server with a null sink while a tone plays, as a share of one core (ours and the server's
# extra work for our stream). Needs pulseaudio and pacat (scripts/setup installs them).
if(TARGET lumaro_linux_audio)
  lumaro_bench(audio_meter_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_meter_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/privatepulse/PrivatePulse.cpp
    LINKS lumaro_linux_audio lumaro_desktopplay lumaro_base)
  target_include_directories(audio_meter_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
