# The code's layers, checked on every test run:
#   - the game (src/) and the engine's public headers include no SDL, GL, Bullet, SQLite or OpenAL
#     header;
#   - only engine/platform includes SDL, only engine/render/gl includes GL, only engine/physics
#     includes Bullet, only engine/store includes SQLite, only engine/model includes tinygltf;
#   - only engine/audio includes OpenAL;
#   - nothing in engine/, nor in the tests of an engine module, includes a game header;
#   - each engine module includes only the engine modules its rule below lists, and every folder
#     under engine/ and engine/include/ has a rule (a new module states its rule here before it
#     builds);
#   - the game (src/) reaches neither the runtime nor the platform: the app makes the running game
#     and its window (app/StartGame.h).
#   cmake -DROOT=<source tree> -P layering.cmake
cmake_minimum_required(VERSION 3.20)
# The module rules: a module, then the engine modules its code may include (its own always).
# runtime makes one running game of every headless module: "*".
set(module_rules
  "core|"
  "assets|core"
  # The console's core: the language, and the commands that need nothing but the world.
  "console|core"
  # The store's and the scene manager's console commands live beside them.
  "store|core console"
  "scene|core assets console"
  "screen|core"
  "widgets|core screen"
  "widgetscript|core widgets console"
  "input|core console"
  "physics|core"
  "render|core assets screen console widgets"
  "render/gl|core render screen widgets"
  "platform|core screen render widgets input"
  "animation|core assets model"
  "model|core assets render"
  "adnet|core assets widgets"
  "particles|core render physics"
  "audio|core console store widgets adnet"
  "runtime|*")
# What the game may not include of the engine.
set(game_may_not runtime platform)
set(module_names "")
foreach(rule IN LISTS module_rules)
  string(REGEX MATCH "^([^|]*)\\|" _ "${rule}")
  list(APPEND module_names "${CMAKE_MATCH_1}")
endforeach()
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
set(headless_modules ${module_names})
list(REMOVE_ITEM headless_modules "render/gl")
list(JOIN headless_modules "|" module_alternatives)
set(engine_tests "^tests/(${module_alternatives})/")
file(GLOB_RECURSE test_files RELATIVE "${ROOT}" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp")
foreach(f IN LISTS test_files)
  if(f MATCHES "${engine_tests}")
    list(APPEND files "${f}")
  endif()
endforeach()
set(faults "")
# Every folder under engine/ and engine/include/ (and render/gl) is a module with a rule.
foreach(top IN ITEMS engine engine/include)
  file(GLOB engine_dirs RELATIVE "${ROOT}/${top}" "${ROOT}/${top}/*")
  foreach(d IN LISTS engine_dirs)
    if(IS_DIRECTORY "${ROOT}/${top}/${d}" AND NOT "${top}/${d}" STREQUAL "engine/include"
       AND NOT d IN_LIST module_names)
      string(APPEND faults "  ${top}/${d}: a module without a rule in tests/layering.cmake\n")
    endif()
  endforeach()
endforeach()
foreach(f IN LISTS files)
  # The engine module a file belongs to, and the modules it may include.
  set(owner "")
  if(f MATCHES "^engine/render/gl/")
    set(owner "render/gl")
  elseif(f MATCHES "^engine/include/([a-z]+)/")
    set(owner "${CMAKE_MATCH_1}")
  elseif(f MATCHES "^engine/([a-z]+)/")
    set(owner "${CMAKE_MATCH_1}")
  endif()
  set(may "")
  if(owner)
    foreach(rule IN LISTS module_rules)
      if(rule MATCHES "^${owner}\\|(.*)$")
        string(REPLACE " " ";" may "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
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
    if(owner AND NOT may STREQUAL "*" AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/")
      set(used "${CMAKE_MATCH_1}")
      if(used IN_LIST module_names AND NOT used STREQUAL owner AND NOT used IN_LIST may
         AND NOT (owner STREQUAL "render/gl" AND used STREQUAL "render"))
        string(APPEND faults "  ${f}: ${owner} may not include ${used} (its rule: ${may}): ${line}\n")
      endif()
    endif()
    if(f MATCHES "^src/" AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([a-z]+)/")
      if(CMAKE_MATCH_1 IN_LIST game_may_not)
        string(APPEND faults "  ${f}: the game may not include ${CMAKE_MATCH_1}: ${line}\n")
      endif()
    endif()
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
