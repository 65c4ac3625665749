# A short soak, recorded, then replayed from a fresh store:
#  - memory stays flat: the heap in use and the resident size at the end may each exceed the
#    ones after the warm-up (the first fifth of the frames) by at most TOLERANCE_KB. The scenes
#    differ in size by up to about 1 MB, so which one is up at the warm-up and at the end moves
#    the figures by that much; 2 MB is the tolerance the suite uses, below what a scene's objects
#    kept alive at each change would add. With SANITIZED on (a sanitizer build) only the heap is
#    checked: the sanitizer's allocator keeps freed blocks back to catch a use after them, so the
#    resident size grows with the run until that store is full, whatever the program does;
#  - the replay ends in the soak's end state (scene, frame, the player's position and health,
#    the saved game state).
#
#   cmake -DGAME=<exe> -DWORK=<folder> -DFRAMES=N -DSEED=N -DTOLERANCE_KB=N [-DSANITIZED=ON] -P soak_replay.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAME}" --soak ${FRAMES} --seed ${SEED} --store "${WORK}/soak.db" --record "${WORK}/soak.input"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE soak)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the soak ended with ${result}:\n${soak}")
endif()
message(STATUS "${soak}")
if(NOT soak MATCHES "resident ([0-9]+) kB after the warm-up of [0-9]+ frames, ([0-9]+) kB at the end")
  message(FATAL_ERROR "the soak printed no memory report")
endif()
math(EXPR growth "${CMAKE_MATCH_2} - ${CMAKE_MATCH_1}")
if(growth GREATER TOLERANCE_KB AND NOT SANITIZED)
  message(FATAL_ERROR "resident memory grew by ${growth} kB after the warm-up (at most ${TOLERANCE_KB} kB)")
endif()
if(NOT soak MATCHES "heap: ([0-9]+) kB in use after the warm-up, ([0-9]+) kB at the end")
  message(FATAL_ERROR "the soak printed no heap report")
endif()
math(EXPR growth "${CMAKE_MATCH_2} - ${CMAKE_MATCH_1}")
if(growth GREATER TOLERANCE_KB)
  message(FATAL_ERROR "the heap in use grew by ${growth} kB after the warm-up (at most ${TOLERANCE_KB} kB)")
endif()

execute_process(COMMAND "${GAME}" --replay "${WORK}/soak.input" --store "${WORK}/replay.db"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE replay)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the replay ended with ${result}:\n${replay}")
endif()
string(FIND "${soak}" "end state:" at)
string(SUBSTRING "${soak}" ${at} -1 soakEnd)
string(FIND "${replay}" "end state:" at)
if(at LESS 0)
  message(FATAL_ERROR "the replay printed no end state:\n${replay}")
endif()
string(SUBSTRING "${replay}" ${at} -1 replayEnd)
if(NOT soakEnd STREQUAL replayEnd)
  message(FATAL_ERROR "the replay ended elsewhere.\nsoak:\n${soakEnd}\nreplay:\n${replayEnd}")
endif()
if(NOT soakEnd MATCHES "player: at")
  message(FATAL_ERROR "the soak ended without a player to compare:\n${soakEnd}")
endif()
