# Runs the game three times with the same arguments, each against a fresh store, and fails
# unless every run prints the same output (frames, positions and saved values included):
#
#   cmake -DGAME=<exe> -DWORK=<folder> "-DARGS=--headless;--script;file" -P repeat_run.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(first "")
foreach(run 1 2 3)
  execute_process(COMMAND "${GAME}" ${ARGS} --store "${WORK}/store${run}.db"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "run ${run} ended with ${result}:\n${out}")
  endif()
  if(run EQUAL 1)
    set(first "${out}")
    message(STATUS "run 1:\n${out}")
  elseif(NOT out STREQUAL first)
    file(WRITE "${WORK}/run1.out" "${first}")
    file(WRITE "${WORK}/run${run}.out" "${out}")
    message(FATAL_ERROR "run ${run} printed something else than run 1 (both are in ${WORK}):\n${out}")
  endif()
endforeach()
