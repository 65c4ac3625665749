# A seeded soak is the same run on every machine and compiler: its recording is compared with
# the one kept in the repository (soak_seed7.input, 300 frames of seed 7).
#
#   cmake -DGAME=<exe> -DWORK=<folder> -DEXPECTED=<file> -P soak_expectation.cmake
#
# A change to what the soak sees (the widgets of the first scenes, the scene list) changes the
# run: record it again with
#   hehua --soak 300 --seed 7 --store <scratch>/s.db --record tests/runs/soak_seed7.input
# and check that the difference is the one the change explains.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GAME}" --soak 300 --seed 7 --store "${WORK}/soak.db" --record "${WORK}/soak.input"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the soak ended with ${result}:\n${out}\n${err}")
endif()
file(STRINGS "${WORK}/soak.input" got)
file(STRINGS "${EXPECTED}" want)
list(LENGTH got gotLines)
list(LENGTH want wantLines)
set(line 0)
foreach(g IN LISTS got)
  if(line GREATER_EQUAL wantLines)
    break()
  endif()
  list(GET want ${line} w)
  if(NOT g STREQUAL w)
    math(EXPR n "${line} + 1")
    message(FATAL_ERROR "the seeded soak differs from ${EXPECTED} at line ${n}:\n  recorded \"${g}\"\n  expected \"${w}\"")
  endif()
  math(EXPR line "${line} + 1")
endforeach()
if(NOT gotLines EQUAL wantLines)
  message(FATAL_ERROR "the seeded soak recorded ${gotLines} lines; ${EXPECTED} has ${wantLines}")
endif()
