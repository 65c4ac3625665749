# Options the game must refuse before running anything: each case gives the arguments and a
# part of the message; the game must exit 2 with that message on the error output.
#
#   cmake -DGAME=<exe> -DWORK=<folder> -P refused_options.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/a-folder")
file(WRITE "${WORK}/not-a-recording.input" "frame 0.02\n")
file(WRITE "${WORK}/bad-line.input" "hehua-input 1\nframe 0.02\nkey down nosuchkey\n")
file(WRITE "${WORK}/bad-text.input" "hehua-input 1\ntext type \"Mei\"\nframe 0.02\ntext type Mei\n")
# A key name of 100,000 bytes is cut in the message, not echoed whole.
string(REPEAT "Q" 100000 longKey)
file(WRITE "${WORK}/long-key.input" "hehua-input 1\nframe 0.02\nkey down ${longKey}\n")
set(cases
  "--fixed-dt|nan|\"nan\" is not a finite number"
  "--fixed-dt|inf|\"inf\" is not a finite number"
  "--fixed-dt|0|--fixed-dt must be above 0 and at most 1"
  "--fixed-dt|2|--fixed-dt must be above 0 and at most 1"
  "--frames|nan|\"nan\" is not a finite number"
  "--seconds|-inf|\"-inf\" is not a finite number"
  "--seed|-1|--seed must be from 0 to 4294967295"
  "--soak|0|--soak needs a frame count from 1"
  "--script|${WORK}/a-folder|is a folder"
  "--script|${WORK}/no-such.script|no script file at"
  "--replay|${WORK}/not-a-recording.input|expected \"hehua-input 1\" (not an input recording)"
  "--replay|${WORK}/bad-line.input|bad-line.input:3: unknown key \"nosuchkey\""
  "--replay|${WORK}/bad-text.input|bad-text.input:4: text type needs the text in double quotes"
  "--replay|${WORK}/long-key.input|QQQQQQQQQQ... (100000 bytes)\""
  "--replay|${WORK}/x.input|--soak|10|--replay plays a recording on its own"
  "--soak|10|--script|${WORK}/x.script|choose one"
  "--autoplay|-3|--autoplay needs a seed from 0 to 4294967295"
  "--autoplay|1.5|--autoplay needs a seed from 0 to 4294967295"
  "--autoplay|4|0|--autoplay: runs must be from 1 to 100000"
  "--autoplay|4|--soak|10|--autoplay plays whole runs from the first scene"
  "--check|--check checks a replay"
  "--autoplay-shots|${WORK}/shots|--autoplay-shots keeps the automatic player's pictures"
  "--replay|${WORK}/x.input|--autoplay|3|--replay plays a recording on its own")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts expected)
  execute_process(COMMAND "${GAME}" --headless --store "${WORK}/store.db" ${parts}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${expected}" at)
  if(NOT result STREQUAL "2" OR at LESS 0)
    list(APPEND failures "${parts}: exit ${result}, expected 2 with \"${expected}\"; the error output: ${err}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
