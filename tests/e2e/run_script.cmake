# Runs one end-to-end script in the game's headless runner:
#
#   cmake -DGAME=<game executable> -DSCRIPT=<file.script> -DWORK=<folder> -P run_script.cmake
#
# WORK is made fresh; the game runs in it with its store at WORK/store.db. A line `#--- restart`
# in the script splits it into parts, each run by a new process of the game against the same
# store (save in one run, read back in the next). Each part is written to WORK with the lines of
# the parts before it blanked out, so failure lines keep the line numbers of the script itself.
# Any part that exits non-zero fails the test. A first line `#--- options ARGS` gives every
# part's game these command-line options as well (for example `--scene Stage1`).
cmake_minimum_required(VERSION 3.20)

foreach(var GAME SCRIPT WORK)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_script.cmake needs -D${var}=...; usage: cmake -DGAME=exe -DSCRIPT=file -DWORK=dir -P run_script.cmake")
  endif()
endforeach()
if(NOT EXISTS "${SCRIPT}")
  message(FATAL_ERROR "no script at ${SCRIPT}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(stem "${SCRIPT}" NAME_WE)

# Split at the restart lines. Text is always quoted so that semicolons in the script stay text.
# `rest` starts with the newline that ends the line before it, so every marker reads "\n#--- restart".
file(READ "${SCRIPT}" text)
set(options)
if(text MATCHES "^#--- options ([^\n]*)")
  separate_arguments(options UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
set(rest "\n${text}")
set(first_line 1)
set(index 1)
set(part_files)
while(TRUE)
  string(REGEX MATCH "\n#--- restart[ \t\r]*(\n|$)" marker "${rest}")
  if(marker STREQUAL "")
    if(index EQUAL 1)
      list(APPEND part_files "${SCRIPT}")  # no restart: the script runs as it is
      break()
    endif()
    string(SUBSTRING "${rest}" 1 -1 part)
  else()
    string(FIND "${rest}" "${marker}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(SUBSTRING "${before}" 1 -1 part)
  endif()
  string(REPEAT "#\n" ${first_line} padding)
  string(SUBSTRING "${padding}" 2 -1 padding)  # one line fewer: the part starts at first_line
  set(part_file "${WORK}/${stem}.part${index}.script")
  file(WRITE "${part_file}" "${padding}${part}\n")
  list(APPEND part_files "${part_file}")
  if(marker STREQUAL "" OR NOT marker MATCHES "\n$")
    break()
  endif()
  string(REGEX MATCHALL "\n" newlines "${before}")
  list(LENGTH newlines count)
  math(EXPR first_line "${first_line} + ${count} + 1")
  string(LENGTH "${marker}" marker_length)
  math(EXPR after "${at} + ${marker_length}")
  string(SUBSTRING "${rest}" ${after} -1 remainder)
  if(remainder MATCHES "^[ \t\r\n]*$")
    break()  # nothing after the last restart
  endif()
  set(rest "\n${remainder}")
  math(EXPR index "${index} + 1")
endwhile()

list(LENGTH part_files parts)
set(run 0)
foreach(part_file IN LISTS part_files)
  math(EXPR run "${run} + 1")
  if(parts GREATER 1)
    message(STATUS "run ${run} of ${parts}: ${part_file}")
  endif()
  execute_process(
    COMMAND "${GAME}" --headless --store "${WORK}/store.db" --script "${part_file}" ${options}
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    if(parts GREATER 1)
      message(FATAL_ERROR "${SCRIPT}: run ${run} of ${parts} ended with ${result}")
    endif()
    message(FATAL_ERROR "${SCRIPT}: the game ended with ${result}")
  endif()
endforeach()
