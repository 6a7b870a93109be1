# tessara_platform_sources(VAR): keeps the sources of VAR that this build's platform runs. The
# browser's layers live in web/ folders and replace the desktop files named here; the desktop
# build leaves the web/ folders out.
set(TESSARA_DESKTOP_ONLY_SOURCES
  engine/sdl/RunWindowed.cpp
  engine/DataFolderSync.cpp
  platform/HttpClient.cpp
  platform/ReachabilityDesktop.cpp
  platform/BrowserDesktop.cpp)

function(tessara_platform_sources var)
  set(files ${${var}})
  if(EMSCRIPTEN)
    foreach(desktop IN LISTS TESSARA_DESKTOP_ONLY_SOURCES)
      list(FILTER files EXCLUDE REGEX "/${desktop}$")
    endforeach()
  else()
    list(FILTER files EXCLUDE REGEX "/web/[^/]+\\.cpp$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# The browser build's compiler is clang 14 with libc++ 13, whose coroutines are still the
# experimental header's (engine/Coroutine.h brings them into std). Work that splits itself over
# threads keeps within the page's pool of workers (engine/ThreadBudget.h).
if(EMSCRIPTEN)
  add_compile_options(-Wno-deprecated-experimental-coroutine)
  if(TESSARA_WEB_THREADS)
    add_compile_definitions(TESSARA_THREAD_POOL=${TESSARA_WEB_POOL})
  endif()
endif()
