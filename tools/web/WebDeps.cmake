# The web build's libraries: the static libraries tools/web/deps.sh built with Emscripten into
# WEB_DEPS_PREFIX, under the same target names the desktop build gets from find_package and
# pkg-config, so that the engine's and the game's CMake files link them unchanged.
if(NOT WEB_DEPS_PREFIX)
  message(FATAL_ERROR "the web build needs WEB_DEPS_PREFIX (the folder tools/web/deps.sh filled)")
endif()
set(_inc ${WEB_DEPS_PREFIX}/include)
set(_lib ${WEB_DEPS_PREFIX}/lib)
foreach(f libSDL2.a libBulletDynamics.a libsqlite3.a libimgui.a libstb.a libtinygltf.a)
  if(NOT EXISTS ${_lib}/${f})
    message(FATAL_ERROR "the web build's ${f} is not in ${_lib}: run tools/web/deps.sh")
  endif()
endforeach()

function(web_library name)
  cmake_parse_arguments(A "" "" "LIBS;INCLUDES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(A_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${A_INCLUDES}")
  endif()
  if(A_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${A_LIBS}")
  endif()
  if(A_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_OPTIONS "${A_OPTIONS}")
  endif()
endfunction()

# Threads: none on the page (docs/decisions.md says why); the engine runs its background work on
# the main loop there.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
web_library(glm::glm INCLUDES ${_inc})
web_library(nlohmann_json::nlohmann_json INCLUDES ${_inc})
web_library(SQLite::SQLite3 INCLUDES ${_inc} LIBS ${_lib}/libsqlite3.a)
web_library(SDL2::SDL2 INCLUDES ${_inc}/SDL2 LIBS ${_lib}/libSDL2.a)
web_library(PkgConfig::BULLET INCLUDES ${_inc}/bullet
            LIBS "${_lib}/libBulletDynamics.a;${_lib}/libBulletCollision.a;${_lib}/libLinearMath.a")
web_library(PkgConfig::STB INCLUDES ${_inc}/stb LIBS ${_lib}/libstb.a)
web_library(TinyGLTF::TinyGLTF INCLUDES "${_inc}/tinygltf;${_inc}/stb;${_inc}" LIBS ${_lib}/libtinygltf.a)
# The GL loader is Emscripten's own: the GLES 3 headers and its WebGL 2 bindings.
web_library(PkgConfig::EPOXY)
web_library(imgui_debian INCLUDES ${_inc}/imgui LIBS ${_lib}/libimgui.a)
set(BULLET_INCLUDE_DIRS ${_inc}/bullet)
