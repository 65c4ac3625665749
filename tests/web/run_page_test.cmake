# Runs the browser test against the built page; skips (the test's skip line) where no page was built, unless
# HEHUA_WEB_REQUIRED is set in the environment.
#   cmake -DWEB=<build>/web/web -DTEST=<source>/tests/web/page_test.py -P run_page_test.cmake
if(NOT EXISTS "${WEB}/index.html" OR NOT EXISTS "${WEB}/hehua.wasm")
  if(DEFINED ENV{HEHUA_WEB_REQUIRED})
    message(FATAL_ERROR "no web page in ${WEB}: tools/web/build.sh did not build it")
  endif()
  message("no web page in ${WEB} (build it with tools/web/build.sh, as ./run-tests does): skipped")
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND ${PYTHON3} ${TEST} ${WEB} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the browser test failed (${rc})")
endif()
