# The code's layers, checked on every test run:
#   - the game (src/) and the engine's public headers include no SDL, GL, Bullet, SQLite or OpenAL
#     header;
#   - only engine/platform includes SDL, only engine/render/gl includes GL, only engine/physics
#     includes Bullet, only engine/store includes SQLite, only engine/model includes tinygltf;
#   - only engine/audio includes OpenAL;
#   - nothing in engine/, nor in the tests of an engine module, includes a game header.
#   cmake -DROOT=<source tree> -P layering.cmake
cmake_minimum_required(VERSION 3.20)
set(rules
  "SDL|engine/platform/"
  "GL/|GLES3/|epoxy/|engine/render/gl/"
  "btBullet|BulletCollision|BulletDynamics|LinearMath|engine/physics/"
  "sqlite3|engine/store/"
  "tiny_gltf|engine/model/"
  "AL/|engine/audio/")
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/engine/*.h"
     "${ROOT}/engine/*.cpp" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
# The tests of engine modules link the engine only (tests/CMakeLists.txt), so they include no game
# header either.
set(engine_tests "^tests/(core|store|scene|console|input|physics|adnet|animation|render|runtime|model|audio)/")
file(GLOB_RECURSE test_files RELATIVE "${ROOT}" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp")
foreach(f IN LISTS test_files)
  if(f MATCHES "${engine_tests}")
    list(APPEND files "${f}")
  endif()
endforeach()
set(faults "")
foreach(f IN LISTS files)
  file(STRINGS "${ROOT}/${f}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    foreach(rule IN LISTS rules)
      string(REGEX MATCH "^(.*)\\|([^|]*)$" _ "${rule}")
      set(pattern "${CMAKE_MATCH_1}")
      set(allowed "${CMAKE_MATCH_2}")
      if(line MATCHES "[<\"](${pattern})" AND NOT f MATCHES "^${allowed}" AND NOT f MATCHES "^(app|tests)/")
        string(APPEND faults "  ${f}: ${line}\n")
      endif()
    endforeach()
    if((f MATCHES "^engine/" OR f MATCHES "${engine_tests}") AND line MATCHES "[<\"](gamestate|player|enemies|levels|ui|inventory|ads|appearance|effects|diagnostics|common|register_game)[/.]")
      string(APPEND faults "  ${f}: the engine includes the game: ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that cross the layers:\n${faults}")
endif()
list(LENGTH files n)
message(STATUS "layers hold in ${n} files")
