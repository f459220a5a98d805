# The game builds as a subproject (ctest: build.BuildsAsSubproject).
#   cmake -DSOURCE_DIR=<checkout> -DWORK=<scratch dir> -DGENERATOR=<generator>
#         [-DCXX_COMPILER=... -DC_COMPILER=...] -P subproject_check.cmake
# Configures a parent project that only calls add_subdirectory(<checkout>), then checks that
# every compiled file is one of ours, that the include path and the content folder point
# into the checkout (not into the parent), and that a source reading the whole framework
# compiles with the flags the subproject build gives it. The opt-in precompiled headers are
# on here, so that compile also reads their header list (as text: no .gch is built).
cmake_minimum_required(VERSION 3.25)
foreach(v SOURCE_DIR WORK GENERATOR)
  if(NOT ${v})
    message(FATAL_ERROR "pass -D${v}=...")
  endif()
endforeach()

set(compilers "")
if(CXX_COMPILER)
  list(APPEND compilers "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_C_COMPILER=${C_COMPILER}")
endif()
set(parent "${WORK}/parent")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${parent}")
file(WRITE "${parent}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(EmbedsShurikenChef LANGUAGES C CXX)
add_subdirectory(\"${SOURCE_DIR}\" shuriken_chef)
")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${parent}" -B "${parent}/build" -G "${GENERATOR}"
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DSC_BUILD_TOOLS=OFF -DSC_PRECOMPILED_HEADERS=ON ${compilers}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring a parent project with add_subdirectory failed:\n${out}\n${err}")
endif()

file(READ "${parent}/build/compile_commands.json" db)
string(JSON count LENGTH "${db}")
if(count LESS 50)
  message(FATAL_ERROR "the subproject build compiles only ${count} files: source globs do not reach the checkout")
endif()

set(errors "")
set(probe "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${db}" ${i} file)
  string(JSON command GET "${db}" ${i} command)
  # CMake's own source for building a precompiled header (clang lists it; gcc does not).
  if(file MATCHES "/CMakeFiles/[^/]+\\.dir/cmake_pch\\.hxx\\.cxx$")
    continue()
  endif()
  cmake_path(IS_PREFIX SOURCE_DIR "${file}" NORMALIZE inside)
  if(NOT inside)
    string(APPEND errors "compiles ${file}, which is outside the checkout\n")
    continue()
  endif()
  if(NOT command MATCHES "-I${SOURCE_DIR}( |$)")
    string(APPEND errors "${file}: the include path lacks -I${SOURCE_DIR}\n")
  endif()
  if(command MATCHES "SC_CONTENT_DIR=([^ ]+)")
    string(REPLACE "\\" "" content "${CMAKE_MATCH_1}")
    string(REPLACE "\"" "" content "${content}")
    if(NOT content STREQUAL "${SOURCE_DIR}/content")
      string(APPEND errors "${file}: SC_CONTENT_DIR is ${content}, not ${SOURCE_DIR}/content\n")
    endif()
  endif()
  if(file MATCHES "/game/game_module\\.cpp$")
    set(probe "${command}")
    string(JSON probe_dir GET "${db}" ${i} directory)
  endif()
endforeach()
if(errors)
  message(FATAL_ERROR "subproject build:\n${errors}")
endif()
if(NOT probe)
  message(FATAL_ERROR "subproject build: game/game_module.cpp is not compiled")
endif()

# The game's module list includes every game header, and through them the framework and
# the platform: checking its syntax proves the include paths and definitions.
if(NOT probe MATCHES "cmake_pch")
  message(FATAL_ERROR "subproject build: game/game_module.cpp does not use the precompiled headers:\n${probe}")
endif()
separate_arguments(args UNIX_COMMAND "${probe}")
list(FILTER args EXCLUDE REGEX "ccache$")
# No precompiled header is built here: clang is told to read the header as text, as gcc
# does by itself when the .gch is missing.
list(FIND args "-include-pch" at)
if(at GREATER 0)
  math(EXPR from "${at} - 1")
  math(EXPR flag "${at} + 1")
  math(EXPR pch "${at} + 2")
  list(REMOVE_AT args ${from} ${at} ${flag} ${pch})
endif()
list(APPEND args -fsyntax-only)
execute_process(COMMAND ${args} WORKING_DIRECTORY "${probe_dir}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "game/game_module.cpp does not compile in the subproject build:\n${err}")
endif()
message(STATUS "subproject build: ${count} files, include paths and content folder inside ${SOURCE_DIR}")
