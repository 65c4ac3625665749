# Fuzz targets: tests/fuzz/NAME_fuzz.cpp defines LLVMFuzzerTestOneInput for one kind of input.
# In the normal build each is linked with replay_main.cpp into a program that feeds it every
# file of tests/fuzz/corpus/NAME/, and ctest runs that (fuzz.NAME), so every input that ever
# found a fault keeps being tried. With GAME_FUZZ (a clang build with the fuzzer's
# instrumentation, made by `./run-tests --fuzz NAME SECONDS`) it is linked with libFuzzer.
option(GAME_FUZZ "Link the fuzz targets with libFuzzer (clang)" OFF)

function(fuzz_target name)
  set(sources ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
  if(NOT GAME_FUZZ)
    list(APPEND sources ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  endif()
  add_executable(fuzz_${name} ${sources})
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN} project_warnings)
  target_compile_definitions(fuzz_${name} PRIVATE GAME_ASSET_DIR="${PROJECT_SOURCE_DIR}/assets")
  if(GAME_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_test(NAME fuzz.${name} COMMAND fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS unit)
  endif()
endfunction()

fuzz_target(scene game)
fuzz_target(animation engine_animation)
fuzz_target(translation game)
fuzz_target(console engine_console)
fuzz_target(store engine_store)
fuzz_target(text engine_render)
fuzz_target(picture engine_render)
fuzz_target(gltf engine_model)
fuzz_target(ad_settings engine_adnet nlohmann_json::nlohmann_json)
