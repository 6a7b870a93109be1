# The web build (emcmake; `make web`): the libraries come from the prefix that scripts/web-deps.sh
# builds with emcc, named by full path. Emscripten's own ports fetch their sources while linking,
# and a bare -lSDL2 silently selects one, so no library here is named by -l.
#
# Settings (cache):
#   TESSARA_WEB_PREFIX     the prefix of web-deps.sh (default build-web/prefix of the source tree)
#   TESSARA_WEB_THREADS    a build with threads (ON): the page then needs COOP/COEP headers
#   TESSARA_WEB_POOL       workers started with the page in a threads build
#   TESSARA_WEB_OUT        where tessara.html, .js, .wasm and .data go (default: the build folder)
#   TESSARA_HOST_SPECPACK  the desktop build's specpack, which packs the content tables for the page
#   TESSARA_WEB_FONT_SUBSET  the Hangul faces cut to the everyday syllables and the game's own texts
#                          (ON; scripts/web-font-subset.py), a quarter of their size

set(TESSARA_WEB_PREFIX ${PROJECT_SOURCE_DIR}/build-web/prefix CACHE PATH "Libraries built by scripts/web-deps.sh")
option(TESSARA_WEB_THREADS "Web build with threads (the page must be served with COOP/COEP)" ON)
set(TESSARA_WEB_POOL 4 CACHE STRING "Workers made ready with the page in a threads build")
set(TESSARA_WEB_OUT ${CMAKE_BINARY_DIR} CACHE PATH "Folder of the page, its script, module and data")
set(TESSARA_HOST_SPECPACK "" CACHE FILEPATH "specpack of a desktop build (packs the tables for the page)")
option(TESSARA_WEB_FONT_SUBSET "Cut the Hangul faces of the page to the everyday syllables and the game's texts" ON)

if(NOT EXISTS ${TESSARA_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in ${TESSARA_WEB_PREFIX}: run scripts/web-deps.sh first (make web does)")
endif()

# In the page the packaged resources are the file system's /resources.
set(TESSARA_RESOURCES_AT /resources)

if(TESSARA_WEB_THREADS)
  add_compile_options(-pthread)
  # Growing shared memory costs the JavaScript side a check per access; the game's own memory use is
  # what grows, so the warning about it is expected.
  add_link_options(-pthread -sPTHREAD_POOL_SIZE=${TESSARA_WEB_POOL} -Wno-pthreads-mem-growth)
endif()
# Exceptions are caught (the JSON reader and the file system report through them); coroutine
# frames resume each other through tail calls.
add_compile_options(-fexceptions -mtail-call)
add_link_options(-fexceptions -mtail-call)

# web_library(TARGET FILE [AHEAD] [INCLUDES folder...] [LINKS target...]): an imported library of the
# prefix. AHEAD puts its headers before emcc's own system folders, which hold headers of the same
# names (the sysroot's SDL is SDL 1.3's).
function(web_library target file)
  cmake_parse_arguments(W "AHEAD" "" "INCLUDES;LINKS" ${ARGN})
  set(lib ${TESSARA_WEB_PREFIX}/lib/${file})
  if(NOT EXISTS ${lib})
    message(FATAL_ERROR "${lib} is missing: run scripts/web-deps.sh")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set(includes ${TESSARA_WEB_PREFIX}/include)
  foreach(dir IN LISTS W_INCLUDES)
    list(APPEND includes ${TESSARA_WEB_PREFIX}/include/${dir})
  endforeach()
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib}
    INTERFACE_INCLUDE_DIRECTORIES "${includes}" INTERFACE_LINK_LIBRARIES "${W_LINKS}"
    IMPORTED_NO_SYSTEM ${W_AHEAD})
endfunction()

web_library(ZLIB::ZLIB libz.a)
web_library(SQLite::SQLite3 libsqlite3.a)
web_library(OpenSSL::Crypto libcrypto.a)
web_library(Freetype::Freetype libfreetype.a INCLUDES freetype2 LINKS ZLIB::ZLIB)
web_library(SDL2::SDL2 libSDL2.a AHEAD INCLUDES SDL2)
# SDL's audio calls two of emscripten's JavaScript helpers that nothing else pulls in. Their names
# begin with '$', which the build's shell would expand: emcc reads the list from a file.
set(web_sdl_funcs ${CMAKE_BINARY_DIR}/web-sdl-library-funcs.json)
file(WRITE ${web_sdl_funcs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_property(TARGET SDL2::SDL2 APPEND PROPERTY INTERFACE_LINK_OPTIONS -lGL
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_sdl_funcs})
web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a AHEAD INCLUDES SDL2 LINKS Freetype::Freetype SDL2::SDL2)
web_library(SDL2_image::SDL2_image libSDL2_image.a AHEAD INCLUDES SDL2 LINKS SDL2::SDL2)
web_library(SDL2_mixer::SDL2_mixer libSDL2_mixer.a AHEAD INCLUDES SDL2 LINKS SDL2::SDL2)

# Header-only: nlohmann-json, copied into the prefix from Debian's package by web-deps.sh.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TESSARA_WEB_PREFIX}/include)

# The browser's fetch stands in for libcurl: the web HTTP client is written over emscripten_fetch.
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
set_property(TARGET CURL::libcurl PROPERTY INTERFACE_LINK_OPTIONS -sFETCH=1)

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
if(TESSARA_WEB_THREADS)
  set_property(TARGET Threads::Threads PROPERTY INTERFACE_LINK_OPTIONS -pthread)
endif()

# web_hangul_faces(TARGET OUTVAR): the cut Hangul faces for the page, made before TARGET links;
# OUTVAR gets the emcc options that put them in place of the full ones.
function(web_hangul_faces target outvar)
  set(${outvar} "" PARENT_SCOPE)
  if(NOT TESSARA_WEB_FONT_SUBSET)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(dir ${CMAKE_BINARY_DIR}/web-fonts)
  set(faces NanumGothic.ttf NanumGothicBold.ttf)
  set(full)
  set(cut)
  # SHELL: keeps each option with its value: CMake drops repeated link options.
  set(options "SHELL:--exclude-file \"${TESSARA_RESOURCES_OUT}/Nanum*\"")
  foreach(face IN LISTS faces)
    list(APPEND full /usr/share/fonts/truetype/nanum/${face})
    list(APPEND cut ${dir}/${face})
    list(APPEND options "SHELL:--preload-file ${dir}/${face}@/resources/${face}")
  endforeach()
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/* ${PROJECT_SOURCE_DIR}/resources/*
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  add_custom_command(OUTPUT ${cut}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/web-font-subset.py --out ${dir}
            --texts ${PROJECT_SOURCE_DIR}/content --texts ${PROJECT_SOURCE_DIR}/resources
            --texts ${PROJECT_SOURCE_DIR}/src ${full}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/web-font-subset.py ${full} ${texts}
    COMMENT "Cutting the Hangul faces for the page"
    VERBATIM)
  add_custom_target(${target}_hangul_faces DEPENDS ${cut})
  add_dependencies(${target} ${target}_hangul_faces)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${cut})
  set(${outvar} ${options} PARENT_SCOPE)
endfunction()

# tessara_web_package(TARGET): TARGET becomes the page TESSARA_WEB_OUT/TARGET.html with its .js,
# .wasm and the .data of the packaged resources (settings, fonts and the packed content tables).
function(tessara_web_package target)
  if(NOT TESSARA_HOST_SPECPACK OR NOT EXISTS ${TESSARA_HOST_SPECPACK})
    message(FATAL_ERROR "TESSARA_HOST_SPECPACK must name a desktop build's specpack (make web builds one)")
  endif()
  tessara_pack_spec(${TESSARA_HOST_SPECPACK} ${TESSARA_HOST_SPECPACK})
  set(shell ${PROJECT_SOURCE_DIR}/cmake/web-shell.html)
  set_target_properties(${target} PROPERTIES SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${TESSARA_WEB_OUT}
    LINK_DEPENDS "${shell};${TESSARA_SPEC_OUTPUTS};${PROJECT_SOURCE_DIR}/resources/settings.json")
  web_hangul_faces(${target} faces)
  target_link_options(${target} PRIVATE
    "SHELL:--shell-file ${shell}"
    "SHELL:--preload-file ${TESSARA_RESOURCES_OUT}@/resources"
    ${faces}
    -sENVIRONMENT=web,worker
    -sMINIFY_HTML=0
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sFORCE_FILESYSTEM=1
    -lidbfs.js)
endfunction()
