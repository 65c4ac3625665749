# The layering check refuses each kind of fault: it runs on a small tree (layering_faults/) with
# one of each, and must report exactly these lines, no more (the tree's allowed includes, such as
# the GL backend reading the render data or the app using everything, are not faults).
#   cmake -DCHECK=<layering.cmake> -DFIXTURE=<layering_faults> -P layering_faults.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK} RESULT_VARIABLE code ERROR_VARIABLE report)
if(code EQUAL 0)
  message(FATAL_ERROR "the layering check passed a tree full of faults")
endif()
set(expected
  "engine/gizmo: a module without a rule"
  "engine/include/gadget: a module without a rule"
  "engine/console/Reach.cpp: console may not include store"
  "engine/include/widgets/Peek.h: widgets may not include input"
  "engine/render/gl/Draw.cpp: render/gl may not include physics"
  "engine/physics/Body.cpp: #include <SDL.h>"
  "engine/widgets/Hud.cpp: the engine includes the game"
  "src/Starter.cpp: the game may not include runtime"
  "src/Starter.cpp: the game may not include platform"
  "tests/widgets/look_test.cpp: the engine includes the game")
set(missing "")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND missing "  ${line}\n")
  endif()
endforeach()
# (A rule in the report holds ";", which would split the list of lines.)
string(REPLACE ";" " " flat "${report}")
string(REGEX MATCHALL "\n *(engine|src|tests|app)/[^\n]+" reported "${flat}")
list(LENGTH reported n)
list(LENGTH expected want)
if(missing OR NOT n EQUAL want)
  message(FATAL_ERROR "the layering check reported ${n} faults, ${want} expected; missing:\n${missing}"
                      "its report:\n${report}")
endif()
message(STATUS "the layering check refuses each of ${want} faults")
