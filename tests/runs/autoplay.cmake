# The automatic player over a set of seeds: each plays RUNS whole runs headless from a fresh store
# and must end with every invariant held. A seed that breaks one fails the test with the player's
# report (the seed, the run, the frame, the invariant) and leaves the recording that replays it in
# WORK (`hehua --replay WORK/autoplay-SEED.input --check`).
#
#   cmake -DGAME=<exe> -DWORK=<folder> "-DSEEDS=1;2;3" -DRUNS=N -P autoplay.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed "")
set(played 0)
foreach(seed IN LISTS SEEDS)
  execute_process(COMMAND "${GAME}" --headless --autoplay ${seed} ${RUNS}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  math(EXPR played "${played} + 1")
  if(NOT result STREQUAL "0" OR NOT out MATCHES "none broken")
    string(APPEND failed "\n--- seed ${seed} (exit ${result}):\n${out}${err}")
  else()
    string(REGEX MATCH "autoplay: seed [0-9]+: [^\n]*" last "${out}")
    message(STATUS "${last}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the automatic player broke an invariant:${failed}")
endif()
message(STATUS "${played} seeds of ${RUNS} runs each, every invariant held")
