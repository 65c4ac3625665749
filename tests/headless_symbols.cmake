# Fails when the headless runner links anything of the window: SDL, GL, EGL/GLX, libepoxy or
# Dear ImGui.   cmake -DBINARY=<exe> -P headless_symbols.cmake
set(pattern " (SDL_|gl[A-Z]|epoxy_|glX|egl[A-Z]|ImGui)")
foreach(flags "-C" "-D")
  execute_process(COMMAND nm ${flags} "${BINARY}" COMMAND grep -E "${pattern}"
                  OUTPUT_VARIABLE found RESULT_VARIABLE rc)
  if(found)
    string(SUBSTRING "${found}" 0 600 some)
    message(FATAL_ERROR "${BINARY} holds window symbols (nm ${flags}), such as:\n${some}")
  endif()
endforeach()
execute_process(COMMAND nm "${BINARY}" OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm could not read ${BINARY}")
endif()
message(STATUS "no window symbols in ${BINARY}")
