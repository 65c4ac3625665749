# The automatic player's recording replays its play: one seed recorded, then replayed with the
# invariants checked from a fresh store, must end in the same state with the same verdict (the
# same invariant broken at the same frame, or none).
#
#   cmake -DGAME=<exe> -DWORK=<folder> -DSEED=N -DRUNS=N -P autoplay_replay.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAME}" --headless --autoplay ${SEED} ${RUNS} --record "${WORK}/play.input"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE played OUTPUT_VARIABLE play ERROR_VARIABLE playErr)
if(NOT play MATCHES "end state:")
  message(FATAL_ERROR "the automatic player printed no end state (exit ${played}):\n${play}${playErr}")
endif()
execute_process(COMMAND "${GAME}" --replay "${WORK}/play.input" --check
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE replayed OUTPUT_VARIABLE replay ERROR_VARIABLE replayErr)
if(NOT played STREQUAL replayed)
  message(FATAL_ERROR "the play ended with ${played}, its checked replay with ${replayed}:\n${play}\n---\n${replay}${replayErr}")
endif()
foreach(part "end state:[^\n]*\nplayer:[^\n]*\nsaved:[^\n]*" "invariant broken at frame [0-9]+: [^\n]*")
  string(REGEX MATCH "${part}" a "${play}")
  string(REGEX MATCH "${part}" b "${replay}")
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "the replay differs from the play.\nplay:\n${a}\nreplay:\n${b}")
  endif()
endforeach()
message(STATUS "play and checked replay agree (exit ${played}):\n${replay}")
