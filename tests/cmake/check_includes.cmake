# Include layering check (ctest: build.IncludesPointDownOnly).
#   cmake -DSOURCE_DIR=<checkout> -P check_includes.cmake
#
# 1. Layers: platform < framework < unified_renderer, haptics < game < app. A file includes
#    its own layer or lower ones; unified_renderer and haptics never include each other;
#    nothing of these includes tests/, bench/ or tools/.
# 2. Platform modules: the levels listed in docs/architecture.md (between the "module levels"
#    markers), lowest first. A module includes its own files and modules on lower lines only:
#    an include of a module on its own line is sideways, of a later line upwards. Every
#    folder under platform/ must be listed.
# 3. The headers every component reads (the closure of platform/scene/game_component.h and
#    framework/core/engine.h) include no third-party header except glm and
#    nlohmann/json_fwd.hpp.
# Known violations still being removed are listed in KNOWN below; each must still occur, so
# the list cannot outlive its reason.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "pass -DSOURCE_DIR=<checkout>")
endif()

set(KNOWN)

set(errors "")
set(seen_known "")

# ---- layer ranks
set(rank_platform 0)
set(rank_framework 1)
set(rank_unified_renderer 2)
set(rank_haptics 2)
set(rank_game 3)
set(rank_app 4)
set(layers platform framework unified_renderer haptics game app)

# ---- module levels from the architecture page
file(READ "${SOURCE_DIR}/docs/architecture.md" doc)
string(REGEX MATCH "<!-- module levels: begin -->(.*)<!-- module levels: end -->" found "${doc}")
if(NOT found)
  message(FATAL_ERROR "docs/architecture.md: no block between <!-- module levels: begin --> and <!-- module levels: end -->")
endif()
string(REGEX REPLACE "```[a-z]*" "" block "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" lines "${block}")
set(level 0)
set(listed "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" names "${line}")
  foreach(n IN LISTS names)
    set(level_${n} ${level})
    list(APPEND listed ${n})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB module_dirs LIST_DIRECTORIES true "${SOURCE_DIR}/platform/*")
foreach(d IN LISTS module_dirs)
  if(IS_DIRECTORY "${d}")
    get_filename_component(m "${d}" NAME)
    if(NOT DEFINED level_${m})
      string(APPEND errors "platform/${m}/ is not listed in the module levels of docs/architecture.md: add it on the line above every module that includes it\n")
    endif()
  endif()
endforeach()

# Module of a path relative to the checkout: platform/<module>, or the layer; empty for
# anything else.
function(module_of path out)
  if(path MATCHES "^platform/([a-z_0-9]+)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^([a-z_]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(layer_of module out)
  string(REGEX REPLACE "/.*" "" l "${module}")
  set(${out} "${l}" PARENT_SCOPE)
endfunction()

# ---- every include of every source of the layers
set(files "")
foreach(l IN LISTS layers)
  file(GLOB_RECURSE f RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${l}/*.h" "${SOURCE_DIR}/${l}/*.cpp")
  list(APPEND files ${f})
endforeach()

foreach(rel IN LISTS files)
  module_of("${rel}" from)
  layer_of("${from}" from_layer)
  file(STRINGS "${SOURCE_DIR}/${rel}" incs REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(inc IN LISTS incs)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${inc}")
    if(NOT target MATCHES "/")
      continue()  # a file beside this one
    endif()
    module_of("${target}" to)
    layer_of("${to}" to_layer)
    if(to STREQUAL from)
      continue()
    endif()
    set(edge "${from} -> ${to}")
    if(NOT DEFINED rank_${to_layer})
      string(APPEND errors "${rel}: includes \"${target}\": production code does not include ${to_layer}/\n")
      continue()
    endif()
    set(bad "")
    if(rank_${to_layer} GREATER rank_${from_layer})
      set(bad "points up from ${from_layer} to ${to_layer}")
    elseif(NOT to_layer STREQUAL from_layer AND rank_${to_layer} EQUAL rank_${from_layer})
      set(bad "points sideways from ${from_layer} to ${to_layer}")
    elseif(from_layer STREQUAL "platform" AND to_layer STREQUAL "platform")
      string(REPLACE "platform/" "" fm "${from}")
      string(REPLACE "platform/" "" tm "${to}")
      if(DEFINED level_${fm} AND DEFINED level_${tm})
        if(level_${tm} GREATER level_${fm})
          set(bad "points up from module ${fm} to ${tm}")
        elseif(level_${tm} EQUAL level_${fm})
          set(bad "points sideways from module ${fm} to ${tm} (same level)")
        endif()
      endif()
    endif()
    if(bad)
      list(FIND KNOWN "${edge}" k)
      if(k GREATER -1)
        list(APPEND seen_known "${edge}")
      else()
        string(APPEND errors "${rel}: includes \"${target}\": ${bad}\n")
      endif()
    endif()
  endforeach()
endforeach()

foreach(k IN LISTS KNOWN)
  list(FIND seen_known "${k}" i)
  if(i EQUAL -1)
    string(APPEND errors "tests/cmake/check_includes.cmake: the known violation \"${k}\" no longer occurs: remove it from KNOWN\n")
  endif()
endforeach()

# ---- third-party headers in what every component reads
set(queue "platform/scene/game_component.h" "framework/core/engine.h")
set(visited "")
while(queue)
  list(POP_FRONT queue h)
  list(FIND visited "${h}" v)
  if(v GREATER -1 OR NOT EXISTS "${SOURCE_DIR}/${h}")
    continue()
  endif()
  list(APPEND visited "${h}")
  file(STRINGS "${SOURCE_DIR}/${h}" incs REGEX "^[ \t]*#[ \t]*include")
  foreach(inc IN LISTS incs)
    if(inc MATCHES "\"([^\"]+)\"")
      list(APPEND queue "${CMAKE_MATCH_1}")
    elseif(inc MATCHES "<([^>]+)>")
      set(sys "${CMAKE_MATCH_1}")
      if(sys MATCHES "^(experimental/)?[a-z_]+$" OR sys MATCHES "^glm/" OR sys STREQUAL "nlohmann/json_fwd.hpp")
        continue()  # the C++ library, glm, JSON forward declarations
      endif()
      string(APPEND errors "${h}: includes <${sys}>, and every component reads this header: keep third-party headers out of it (forward-declare, or move the use into a .cpp)\n")
    endif()
  endforeach()
endwhile()

if(errors)
  message(FATAL_ERROR "include layering:\n${errors}")
endif()
list(LENGTH files n)
list(LENGTH visited nv)
message(STATUS "include layering: ${n} files checked, ${nv} headers every component reads")
