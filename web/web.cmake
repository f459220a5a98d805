# The browser build (emscripten): the same library targets the desktop build finds, made
# from the libraries scripts/web builds into SC_WEB_PREFIX, and the page around the game.
set(SC_WEB_PREFIX "" CACHE PATH "Prefix of the web third-party libraries (scripts/web builds it)")
if(NOT EXISTS "${SC_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "SC_WEB_PREFIX (${SC_WEB_PREFIX}) holds no web libraries: build with scripts/web")
endif()
set(SC_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(SC_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# Content and fonts are packed into the page's file system at these paths.
set(SC_CONTENT_DIR "/content")
set(SC_FONT_DIR "/fonts")
set(SC_HOST_FONT_DIR "/usr/share/fonts/truetype/dejavu")

set(web_inc "${SC_WEB_PREFIX}/include")
set(web_lib "${SC_WEB_PREFIX}/lib")
set(web_hdr "${SC_WEB_PREFIX}/headers")

add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 INTERFACE "${web_inc}/SDL2")
target_link_libraries(SDL2::SDL2 INTERFACE "${web_lib}/libSDL2.a")

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE "${web_inc}")
target_link_libraries(SQLite::SQLite3 INTERFACE "${web_lib}/libsqlite3.a")

add_library(PkgConfig::PCRE2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::PCRE2 INTERFACE "${web_inc}")
target_link_libraries(PkgConfig::PCRE2 INTERFACE "${web_lib}/libpcre2-8.a")

set(BULLET_INCLUDE_DIRS "${web_inc}/bullet")
set(BULLET_LIBRARIES "${web_lib}/libBulletDynamics.a" "${web_lib}/libBulletCollision.a" "${web_lib}/libLinearMath.a")

# Header-only libraries, through a folder of links to their Debian headers.
foreach(t nlohmann_json::nlohmann_json glm::glm CLI11::CLI11)
  add_library(${t} INTERFACE IMPORTED)
  target_include_directories(${t} INTERFACE "${web_hdr}")
endforeach()
# stb: the desktop links Debian's libstb; here its implementations compile from the headers.
add_library(sc_web_stb STATIC "${PROJECT_SOURCE_DIR}/web/stb_impl.c")
target_include_directories(sc_web_stb PUBLIC "${web_hdr}/stb" "${web_hdr}")
add_library(PkgConfig::STB ALIAS sc_web_stb)

# GL comes with SDL's WebGL context; the page has no threads (see platform/compat/worker.h).
foreach(t PkgConfig::EPOXY OpenGL::EGL Threads::Threads)
  add_library(${t} INTERFACE IMPORTED)
endforeach()

# wasm-ld links whole archives as GNU ld does; CMake's emscripten platform does not say so.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# C++ exceptions are part of the code base's error handling (content errors, CLI). Frame
# tasks resume each other by symmetric transfer, which needs WebAssembly tail calls
# (Chrome 112, Firefox 121, Safari 18.2 and later).
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)

# SDL's audio resumes the page's audio context on the first touch, click or key (browsers
# start it suspended). Set here, not as a target option: these names start with "$".
string(APPEND CMAKE_EXE_LINKER_FLAGS " -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']")

# Runs once the root file has made the executable.
function(sc_web_page)
  set(out "${CMAKE_BINARY_DIR}/web")
  file(MAKE_DIRECTORY "${out}")
  set_target_properties(shuriken-chef PROPERTIES OUTPUT_NAME "shuriken-chef" SUFFIX ".js"
                                                RUNTIME_OUTPUT_DIRECTORY "${out}")
  # The link's own optimiser (binaryen) runs at -O2 after the -O3 compile: its -O3 takes half
  # as long again on this program for a larger gzipped download.
  target_link_options(shuriken-chef PRIVATE $<$<CONFIG:Release>:-O2>
    -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString']"
    "-sEXPORTED_FUNCTIONS=['_main','_sc_web_report','_sc_web_pref_int','_sc_web_set_pref_int','_sc_web_visibility']"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${SC_HOST_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${SC_HOST_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
  set_property(TARGET shuriken-chef APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/pre.js")
  # Content changes must re-pack the data file.
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/content/*")
  set_property(TARGET shuriken-chef APPEND PROPERTY LINK_DEPENDS ${content_files})
  add_custom_command(TARGET shuriken-chef POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/index.html" "${out}/index.html")
endfunction()
cmake_language(DEFER CALL sc_web_page)
