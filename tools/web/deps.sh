#!/usr/bin/env bash
# Builds the libraries the web build links, with Emscripten, from Debian's own source packages:
# SDL2, Bullet, SQLite and Dear ImGui (plus one implementation file each for stb and tinygltf,
# whose Debian builds are host libraries). Done once: everything lands in DEPS (a folder of the
# web build tree) and a stamp per library says it is there; a second run only checks the stamps.
#   tools/web/deps.sh DEPS
# Needs: emscripten, dpkg-dev (apt-get source), and the -dev packages of the header-only libraries.
set -euo pipefail
deps="$(mkdir -p "$1" && cd "$1" && pwd)"
src="$deps/src"
prefix="$deps/prefix"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$src" "$prefix/lib" "$prefix/include"
# The link and the configure checks run Emscripten's JavaScript tools with Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

sudo=""
[[ "$(id -u)" != 0 ]] && sudo="sudo"

# ---- the source packages ----------------------------------------------------------------------
# apt-get source needs a deb-src entry, which a plain Debian machine has not: one is added for the
# fetch (a copy of the system's sources with Types: deb-src) and removed again afterwards.
need=()
for pkg in libsdl2 bullet sqlite3 imgui; do
  [[ -f "$src/$pkg.fetched" ]] || need+=("$pkg")
done
if ((${#need[@]})); then
  list=/etc/apt/sources.list.d/hehua-web-src.sources
  base=/etc/apt/sources.list.d/debian.sources
  [[ -f "$base" ]] || { echo "deps: $base is missing, cannot add a deb-src entry" >&2; exit 1; }
  sed 's/^Types:.*/Types: deb-src/' "$base" | $sudo tee "$list" >/dev/null
  trap '$sudo rm -f "$list"' EXIT
  $sudo apt-get update -qq
  for pkg in "${need[@]}"; do
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null)
    touch "$src/$pkg.fetched"
  done
  $sudo rm -f "$list"
  trap - EXIT
  $sudo apt-get update -qq
fi
dir_of() { find "$src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | sort | tail -n1; }

ecmake() {  # ecmake SOURCE BUILD options...
  local s="$1" b="$2"
  shift 2
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$b" -j "$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}

# ---- SDL2: video (Emscripten's canvas and WebGL), events, game controllers; no threads ---------
if [[ ! -f "$deps/sdl2.done" ]]; then
  echo "deps: SDL2"
  ecmake "$(dir_of libsdl2)" "$deps/build/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
  touch "$deps/sdl2.done"
fi

# ---- Bullet: the three libraries the physics module uses -------------------------------------
if [[ ! -f "$deps/bullet.done" ]]; then
  echo "deps: Bullet"
  ecmake "$(dir_of bullet)" "$deps/build/bullet" -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF -DUSE_DOUBLE_PRECISION=OFF
  touch "$deps/bullet.done"
fi

# ---- SQLite: the source package has no amalgamation; it is made natively, then compiled -------
if [[ ! -f "$deps/sqlite.done" ]]; then
  echo "deps: SQLite"
  s="$(dir_of sqlite3)"
  b="$deps/build/sqlite"
  mkdir -p "$b"
  if [[ ! -f "$b/sqlite3.c" ]]; then
    (cd "$b" && "$s/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c >/dev/null)
  fi
  emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/"
  touch "$deps/sqlite.done"
fi

# ---- Dear ImGui: the core and the SDL2 and OpenGL 3 (GLES 3) backends ------------------------
if [[ ! -f "$deps/imgui.done" ]]; then
  echo "deps: Dear ImGui"
  s="$(dir_of imgui)"
  b="$deps/build/imgui"
  mkdir -p "$b" "$prefix/include/imgui/backends"
  cp "$s"/imgui.h "$s"/imconfig.h "$s"/imgui_internal.h "$s"/imstb_*.h "$prefix/include/imgui/"
  cp "$s"/backends/imgui_impl_sdl.h "$s"/backends/imgui_impl_opengl3.h "$s"/backends/imgui_impl_opengl3_loader.h \
    "$prefix/include/imgui/backends/"
  objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp backends/imgui_impl_sdl.cpp \
           backends/imgui_impl_opengl3.cpp; do
    o="$b/$(basename "${f%.cpp}").o"
    em++ -O2 -std=c++17 -c "$s/$f" -o "$o" -I"$s" -I"$prefix/include/SDL2" -DIMGUI_IMPL_OPENGL_ES3
    objs+=("$o")
  done
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  touch "$deps/imgui.done"
fi

# ---- stb and tinygltf: one implementation file each, from the Debian headers -----------------
if [[ ! -f "$deps/headeronly.done" ]]; then
  echo "deps: stb and tinygltf implementations"
  b="$deps/build/impl"
  mkdir -p "$b" "$prefix/include/stb" "$prefix/include/tinygltf"
  cp /usr/include/stb/stb_*.h "$prefix/include/stb/"
  cp /usr/include/tiny_gltf.h "$prefix/include/tinygltf/" 2>/dev/null || cp /usr/include/tinygltf/tiny_gltf.h "$prefix/include/tinygltf/"
  cat > "$b/stb.c" <<'C'
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
C
  emcc -O2 -c "$b/stb.c" -o "$b/stb.o" -I"$prefix/include/stb"
  emar rcs "$prefix/lib/libstb.a" "$b/stb.o"
  # The header-only libraries the engine includes, copied so that no host include folder is
  # searched (glibc's headers there would shadow Emscripten's).
  cp -r /usr/include/nlohmann /usr/include/glm "$prefix/include/"
  printf '#define TINYGLTF_IMPLEMENTATION\n#include <tiny_gltf.h>\n' > "$b/tinygltf.cpp"
  em++ -O2 -std=c++17 -fexceptions -c "$b/tinygltf.cpp" -o "$b/tinygltf.o" -I"$prefix/include/tinygltf" \
    -I"$prefix/include/stb" -I"$prefix/include"
  emar rcs "$prefix/lib/libtinygltf.a" "$b/tinygltf.o"
  touch "$deps/headeronly.done"
fi
echo "deps: ready in $prefix"
