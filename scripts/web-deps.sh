#!/usr/bin/env bash
# web-deps.sh [LIBRARY...]
#
# Builds the libraries of the web build from Debian's own source packages with emscripten, into
# WEB_BUILD/prefix/{include,lib} (WEB_BUILD defaults to build-web). With no argument it builds all of
# them, in dependency order: zlib sqlite3 crypto sdl2 freetype sdl2_ttf sdl2_image sdl2_mixer.
#
# Emscripten's own library ports download their sources while linking, which cannot work here, so
# every library is compiled from the suite's source package (apt-get source; scripts/setup.sh adds
# the deb-src entry) and linked by full path. Each is built with -pthread, so that both a build with
# threads and one without link against the same prefix; only the parts the game uses are built.
#
# A library that is already built (its stamp in prefix/stamps names the same source version) is
# skipped; nlohmann-json's headers are copied from Debian's package. Each build's time goes to
# WEB_BUILD/deps-times.txt and its log to WEB_BUILD/logs/; a failed build names its log. emcc runs
# with a private configuration (WEB_BUILD/emscripten.config) whose cache is writable, since
# Debian's is read-only: env.sh beside it sets EM_CONFIG for a shell.
#
# Environment: WEB_BUILD, JOBS (parallel compiles, default nproc), WEB_LIB_CFLAGS (default -Os).
set -euo pipefail
cd "$(dirname "$0")/.."

WEB=$(realpath -m "${WEB_BUILD:-build-web}")
PREFIX=$WEB/prefix
SRC=$WEB/src
OBJ=$WEB/obj
LOGS=$WEB/logs
STAMPS=$PREFIX/stamps
JOBS=${JOBS:-$(nproc)}
CFLAGS_LIB="${WEB_LIB_CFLAGS:--Os} -pthread"
ALL=(zlib sqlite3 crypto sdl2 freetype sdl2_ttf sdl2_image sdl2_mixer)
EMSCRIPTEN_ROOT=/usr/share/emscripten

die() { echo "web-deps: $*" >&2; exit 1; }

# Debian source package of each library.
source_package() {
  case $1 in
    zlib) echo zlib ;; sqlite3) echo sqlite3 ;; crypto) echo openssl ;; sdl2) echo libsdl2 ;;
    freetype) echo freetype ;; sdl2_ttf) echo libsdl2-ttf ;; sdl2_image) echo libsdl2-image ;;
    sdl2_mixer) echo libsdl2-mixer ;; *) return 1 ;;
  esac
}

check_tools() {
  local t
  for t in emcc emar em-config apt-get dpkg-source tclsh make perl; do
    command -v "$t" > /dev/null || die "'$t' is missing: run scripts/setup.sh (as root) first"
  done
  [ -f "$EMSCRIPTEN_ROOT/.emscripten" ] || die "Debian's emscripten configuration is missing: run scripts/setup.sh"
}

# A private configuration: Debian's, with a cache of our own. The cache starts as links to Debian's
# prebuilt system libraries, so only what is missing there gets built (once) into it.
em_config() {
  export EM_CONFIG=$WEB/emscripten.config
  mkdir -p "$WEB"
  if [ ! -f "$WEB/emcache/.seeded" ]; then
    rm -rf "$WEB/emcache"
    mkdir -p "$WEB/emcache"
    cp -rs "$EMSCRIPTEN_ROOT/cache/." "$WEB/emcache/"
    rm -f "$WEB/emcache/cache.lock"
    touch "$WEB/emcache/.seeded"
  fi
  {
    cat "$EMSCRIPTEN_ROOT/.emscripten"
    echo
    echo "# The web build's own cache (written by scripts/web-deps.sh)."
    echo "CACHE = '$WEB/emcache'"
    echo "FROZEN_CACHE = False"
    echo "# Debian's JavaScript modules (acorn for the optimiser), which a node from elsewhere does not search."
    echo "import os"
    echo "os.environ['NODE_PATH'] = os.pathsep.join(filter(None, ['/usr/share/nodejs', os.environ.get('NODE_PATH')]))"
  } > "$EM_CONFIG.tmp"
  mv "$EM_CONFIG.tmp" "$EM_CONFIG"
  echo "export EM_CONFIG='$EM_CONFIG'" > "$WEB/env.sh"
}

# The compiler: emcc's own clang with the flags emcc would give it. emcc itself costs a Python start
# per file, which is most of the time of a library of many small C files (libcrypto: 700).
web_compiler() {
  local root version
  root=$(em-config LLVM_ROOT)
  version=$(em-config CLANG_ADD_VERSION 2>/dev/null || true)
  WEB_CC=$root/clang${version:+-$version}
  WEB_AR=$root/llvm-ar${version:+-$version}
  if [ ! -x "$WEB_CC" ] || [ ! -x "$WEB_AR" ]; then WEB_CC=emcc; WEB_AR=emar; fi
  WEB_CFLAGS=$(emcc --cflags $CFLAGS_LIB) || die "emcc does not run (see $EM_CONFIG)"
  export WEB_CC WEB_AR WEB_CFLAGS
}

# The source version the suite serves for a package (the newest of its deb-src entries).
source_version() {
  local v
  v=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  [ -n "$v" ] || die "no source package '$1' known to apt: run scripts/setup.sh (as root), which adds deb-src and updates the lists"
  echo "$v"
}

# Fetches and unpacks a source package (with Debian's patches) into SRC/NAME, once per version.
# Prints the unpacked folder.
fetch() {
  local pkg=$1 version=$2 dir=$SRC/$1 sandbox=()
  if [ ! -f "$dir/.version" ] || [ "$(cat "$dir/.version")" != "$version" ]; then
    rm -rf "$dir" "$SRC/dl-$pkg"
    mkdir -p "$SRC/dl-$pkg"
    [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
    (cd "$SRC/dl-$pkg" && apt-get source --download-only -qq "${sandbox[@]}" "$pkg=$version") \
      > "$LOGS/fetch-$pkg.log" 2>&1 || die "could not download the source of $pkg $version (see $LOGS/fetch-$pkg.log)"
    dpkg-source --no-check -x "$SRC/dl-$pkg"/*.dsc "$dir" >> "$LOGS/fetch-$pkg.log" 2>&1 \
      || die "could not unpack $pkg $version (see $LOGS/fetch-$pkg.log)"
    rm -rf "$SRC/dl-$pkg"
    echo "$version" > "$dir/.version"
  fi
  echo "$dir"
}

# Compiles C files of one source tree straight into a static library of the prefix:
# compile_archive LIB SRCDIR "CFLAGS" FILE... (FILEs relative to SRCDIR; objects go to OBJ/LIB).
compile_archive() {
  local lib=$1 src=$2 flags=$3 out=$OBJ/${1%.a} f objs=()
  shift 3
  rm -rf "$out"
  mkdir -p "$out"
  for f in "$@"; do objs+=("$out/$(echo "${f%.c}" | tr / _).o"); done
  # shellcheck disable=SC2016  # expanded by the inner shell
  printf '%s\n' "$@" | (cd "$src" && xargs -P "$JOBS" -I{} sh -c \
    '$WEB_CC $WEB_CFLAGS $2 -c "$1" -o "$0/$(echo "${1%.c}" | tr / _).o" || exit 255' "$out" {} "$flags")
  rm -f "$PREFIX/lib/$lib"
  "$WEB_AR" rcs "$PREFIX/lib/$lib" "${objs[@]}"
}

# zlib: its CMake and configure name files Debian's repack removed, so its sources are compiled
# directly.
build_zlib() {
  local s=$1 f files=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    files+=("$f.c")
  done
  compile_archive libz.a "$s" "$CFLAGS_LIB -DHAVE_UNISTD_H -DHAVE_STDARG_H" "${files[@]}"
  cp "$s/zlib.h" "$s/zconf.h" "$PREFIX/include/"
}

# SQLite: the amalgamation is made from the source tree (with the host compiler and tclsh), then
# compiled alone; no shell, no extension loading (the browser has no dynamic libraries).
build_sqlite3() {
  local s=$1 b=$OBJ/sqlite3-amalgamation
  rm -rf "$b"
  mkdir -p "$b"
  (cd "$b" && "$s/configure" --disable-tcl > /dev/null && make -j "$JOBS" sqlite3.c > /dev/null)
  compile_archive libsqlite3.a "$b" "$CFLAGS_LIB -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED -DSQLITE_DQS=0" sqlite3.c
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/"
}

# OpenSSL's libcrypto alone: generic 32-bit C code (no assembly for wasm), no engines, no modules
# to load, no apps or tests, and only the algorithms the game uses and their random generator
# needs: 3DES, the SHA family with HMAC, AES (the generator's), Base64.
build_crypto() {
  local s=$1 b=$OBJ/openssl
  rm -rf "$b"
  mkdir -p "$b"
  (cd "$b" && CC=$WEB_CC AR=$WEB_AR RANLIB=true CFLAGS="$WEB_CFLAGS $CFLAGS_LIB" perl "$s/Configure" linux-generic32 no-asm \
      no-shared no-dso no-engine no-module no-tests no-ui-console no-sock no-afalgeng \
      no-async no-secure-memory no-autoload-config no-ssl no-tls no-dtls no-legacy \
      no-aria no-bf no-blake2 no-camellia no-cast no-chacha no-cmac no-cms no-comp no-ct no-dh no-dsa \
      no-ec no-idea no-md4 no-mdc2 no-ocb no-ocsp no-poly1305 no-rc2 no-rc4 no-rmd160 no-scrypt no-seed \
      no-siphash no-siv no-sm2 no-sm3 no-sm4 no-srp no-srtp no-ts no-whirlpool no-cmp no-rfc3779 \
      --prefix="$PREFIX" --libdir=lib --openssldir=/etc/ssl > /dev/null)
  make -C "$b" -j "$JOBS" build_generated > /dev/null
  make -C "$b" -j "$JOBS" libcrypto.a > /dev/null
  cp "$b/libcrypto.a" "$PREFIX/lib/"
  mkdir -p "$PREFIX/include/openssl"
  cp "$s"/include/openssl/*.h "$b"/include/openssl/*.h "$PREFIX/include/openssl/"
}

# SDL2: compiled from its sources with the configuration header it ships for emscripten (threads on
# under -pthread), which spares the hundreds of slow feature checks of its CMake under emcc. The
# platform's own back ends only: emscripten video, audio, filesystem, power, locale and misc.
build_sdl2() {
  local s=$1 files
  mapfile -t files < <(cd "$s" && ls src/*.c src/atomic/*.c src/audio/*.c src/audio/{dummy,disk,emscripten}/*.c \
    src/cpuinfo/*.c src/dynapi/*.c src/events/*.c src/file/*.c src/filesystem/emscripten/*.c \
    src/haptic/*.c src/haptic/dummy/*.c src/hidapi/*.c src/joystick/*.c src/joystick/emscripten/*.c \
    src/libm/*.c src/loadso/dlopen/*.c src/locale/*.c src/locale/emscripten/*.c src/misc/*.c \
    src/misc/emscripten/*.c src/power/*.c src/power/emscripten/*.c src/render/*.c src/render/*/*.c \
    src/sensor/*.c src/sensor/dummy/*.c src/stdlib/*.c src/thread/*.c src/thread/pthread/*.c \
    src/timer/*.c src/timer/unix/*.c src/video/*.c src/video/emscripten/*.c src/video/yuv2rgb/*.c)
  # Thread priorities mean nothing in a browser, and a program linked without threads has no
  # scheduling calls at all: weak stand-ins let the same library link in both modes.
  cat > "$s/src/thread/pthread/SDL_websched.c" <<'EOF'
#include <pthread.h>
#include <sched.h>
__attribute__((weak)) int pthread_setschedparam(pthread_t t, int policy, const struct sched_param *p)
{ (void)t; (void)policy; (void)p; return 0; }
__attribute__((weak)) int pthread_getschedparam(pthread_t t, int *policy, struct sched_param *p)
{ (void)t; *policy = SCHED_OTHER; p->sched_priority = 0; return 0; }
__attribute__((weak)) int sched_get_priority_max(int policy) { (void)policy; return 0; }
__attribute__((weak)) int sched_get_priority_min(int policy) { (void)policy; return 0; }
EOF
  files+=(src/thread/pthread/SDL_websched.c)
  compile_archive libSDL2.a "$s" "$CFLAGS_LIB -Iinclude -Isrc -D_REENTRANT" "${files[@]}"
  mkdir -p "$PREFIX/include/SDL2"
  cp "$s"/include/*.h "$PREFIX/include/SDL2/"
}

# FreeType: the base and the modules that TrueType fonts need (the game ships only those), its
# compressed-stream support on the prefix's zlib. The module list replaces the default one.
build_freetype() {
  local s=$1 cfg=$OBJ/freetype-config f files=()
  mkdir -p "$cfg"
  cat > "$cfg/ftmodule-web.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF
  for f in base/ftsystem base/ftinit base/ftdebug base/ftbase base/ftbbox base/ftbitmap base/ftglyph \
      base/ftstroke base/ftsynth base/ftmm base/ftgasp base/ftfstype autofit/autofit truetype/truetype \
      psnames/psnames sfnt/sfnt smooth/smooth gzip/ftgzip; do
    files+=("src/$f.c")
  done
  compile_archive libfreetype.a "$s" "$CFLAGS_LIB -DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB \
    -DFT_CONFIG_MODULES_H=<ftmodule-web.h> -I$cfg -Iinclude -I$PREFIX/include" "${files[@]}"
  rm -rf "$PREFIX/include/freetype2"
  mkdir -p "$PREFIX/include/freetype2"
  cp -r "$s/include/freetype" "$s/include/ft2build.h" "$PREFIX/include/freetype2/"
}

# The SDL libraries below are single folders of C files; they are compiled the same way.
sdl_flags() { echo "$CFLAGS_LIB -DBUILD_SDL -I$PREFIX/include/SDL2 -I$PREFIX/include"; }

# SDL2_ttf without HarfBuzz (no complex shaping; the game's scripts need none).
build_sdl2_ttf() {
  compile_archive libSDL2_ttf.a "$1" "$(sdl_flags) -I$PREFIX/include/freetype2" SDL_ttf.c
  cp "$1/SDL_ttf.h" "$PREFIX/include/SDL2/"
}

# SDL2_image with its bundled stb back end: PNG (loading, and saving through miniz) and BMP. The
# other formats' files compile to the stubs that IMG.c names.
build_sdl2_image() {
  compile_archive libSDL2_image.a "$1" "$(sdl_flags) -DUSE_STBIMAGE -DLOAD_PNG -DLOAD_BMP \
    -DSDL_IMAGE_SAVE_PNG=1" IMG.c IMG_{avif,bmp,gif,jpg,jxl,lbm,pcx,png,pnm,qoi,stb,svg,tga,tif,webp,xcf,xpm,xv,xxx}.c
  cp "$1/SDL_image.h" "$PREFIX/include/SDL2/"
}

# SDL2_mixer with WAV alone (the game synthesises its sounds; no codec library).
build_sdl2_mixer() {
  compile_archive libSDL2_mixer.a "$1" "$(sdl_flags) -Iinclude -Isrc -Isrc/codecs -DMUSIC_WAV" \
    src/mixer.c src/music.c src/utils.c src/effect_position.c src/effect_stereoreverse.c \
    src/effects_internal.c src/codecs/load_aiff.c src/codecs/load_voc.c src/codecs/mp3utils.c src/codecs/music_wav.c
  cp "$1/include/SDL_mixer.h" "$PREFIX/include/SDL2/"
}

# Builds one library unless its stamp says this source version is already in the prefix.
build_one() {
  local name=$1 pkg version dir start ms
  pkg=$(source_package "$name") || die "unknown library '$name' (known: ${ALL[*]})"
  version=$(source_version "$pkg")
  if [ -f "$STAMPS/$name" ] && [ "$(cat "$STAMPS/$name")" = "$version" ]; then
    return 0
  fi
  dir=$(fetch "$pkg" "$version")
  echo "web-deps: building $name ($pkg $version)"
  start=$(date +%s%N)
  mkdir -p "$OBJ"
  if ! ("build_$name" "$dir") > "$LOGS/$name.log" 2>&1; then
    tail -n 15 "$LOGS/$name.log" >&2
    die "building $name failed (whole log: $LOGS/$name.log)"
  fi
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  printf '%s %s %d.%d s\n' "$name" "$version" $((ms / 1000)) $((ms % 1000 / 100)) >> "$WEB/deps-times.txt"
  echo "$version" > "$STAMPS/$name"
}

# nlohmann-json is header-only: Debian's headers are copied (the prefix must not point at /usr/include,
# whose C library headers are not emscripten's).
install_json() {
  local version
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null) \
    || die "nlohmann-json3-dev is missing: run scripts/setup.sh"
  [ "$(cat "$STAMPS/nlohmann_json" 2>/dev/null)" != "$version" ] || return 0
  rm -rf "$PREFIX/include/nlohmann"
  cp -r /usr/include/nlohmann "$PREFIX/include/"
  echo "$version" > "$STAMPS/nlohmann_json"
}

main() {
  local names=("$@") n
  [ ${#names[@]} -gt 0 ] || names=("${ALL[@]}")
  check_tools
  mkdir -p "$PREFIX/include" "$PREFIX/lib" "$SRC" "$LOGS" "$STAMPS"
  em_config
  web_compiler
  for n in "${names[@]}"; do build_one "$n"; done
  install_json
}

main "$@"
