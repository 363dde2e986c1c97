# Library sources compiled on their own under LUMARO_UNITY_LIBS: their file-local names
# (anonymous namespaces, internal constants) clash with a neighbour's in one batch.
# Paths relative to src/.
set(LUMARO_UNITY_EXCLUSIONS
  characters/view/PhotoArtGeometry.cpp
  clips/Diz77ClipManifest.cpp
  clips/Diz77TypingManifest.cpp
  desktop/view/PlaygroundRootView.cpp
  desktop/view/WandSpriteView.cpp
  linux/X11WindowList.cpp
  stage/Diz77ClipStageInterrupts.cpp
  stage/Diz77ClipStagePlacement.cpp
  stage/Diz77ClipStagePlayback.cpp
  world/PlaygroundWorldLocomotion.cpp
  world/cursorplay/CursorPlay.cpp
  world/desktopplays/DockPatrol.cpp
  world/desktopplays/IconPush.cpp
  world/desktopplays/ProgressWatch.cpp
  world/desktopplays/UiSteppingClimb.cpp
  world/desktopplays/UiSteppingDescend.cpp
  world/desktopplays/UiSteppingFamily.cpp
  world/desktopplays/UiSteppingIconBridge.cpp
  world/desktopplays/UiSteppingStarts.cpp
  world/desktopplays/UiSteppingStep.cpp
  world/desktopplays/UiSteppingTouchdown.cpp
  world/locomotion/Leaps.cpp
  world/locomotion/LeapsGuided.cpp
  world/locomotion/LeapsRoutine.cpp
  world/locomotion/Settling.cpp
  world/locomotion/SettlingDoze.cpp
  world/locomotion/Walks.cpp
  world/presence/PresenceSteps.cpp
  world/presence/PresenceTransit.cpp
  world/typing/TypingCompanionComeOver.cpp
  world/typing/TypingCompanionEntry.cpp
  world/typing/TypingCompanionEvents.cpp
  world/typing/TypingCompanionHub.cpp
  world/typing/TypingCompanionPieces.cpp
  world/typing/TypingCompanionReadiness.cpp
  world/typing/TypingCompanionSleep.cpp
  world/typing/TypingCompanionStage.cpp
  world/windows/WindowStroll.cpp
)
foreach(source IN LISTS LUMARO_UNITY_EXCLUSIONS)
  get_filename_component(folder "${CMAKE_SOURCE_DIR}/src/${source}" DIRECTORY)
  # A source in a subfolder of a library (world/cursorplay/) is the library folder's source.
  while(NOT EXISTS "${folder}/CMakeLists.txt")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  if(EXISTS "${CMAKE_SOURCE_DIR}/src/${source}")
    set_source_files_properties("${CMAKE_SOURCE_DIR}/src/${source}" DIRECTORY "${folder}"
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
