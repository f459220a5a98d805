# Precompiled headers (opt-in: -DSC_PRECOMPILED_HEADERS=ON): the standard library and glm
# headers that nearly every file reads, and GoogleTest for the tests, parsed once per target
# instead of once per file. Project headers stay out, so editing them never rebuilds a
# precompiled header.
#
# Off by default: they save about an eighth of the compile time here, but with GCC 12 the
# standard headers lose their system-header status inside a precompiled header (a few
# -Warray-bounds false positives from <string> appear), every file silently sees those
# headers (a missing #include then only fails in a build without them, e.g. the web build),
# and each precompiled header is 100-130 MB. Not available for the web and fuzz builds.
#
# With ccache, a file compiled against a precompiled header is cached only under
# CCACHE_SLOPPINESS=pch_defines,time_macros; the launcher below sets it for our targets.
option(SC_PRECOMPILED_HEADERS "Precompile the standard, glm and GoogleTest headers" OFF)
if(EMSCRIPTEN OR SC_FUZZ)
  set(SC_PRECOMPILED_HEADERS OFF)
endif()

set(SC_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <filesystem> <functional> <map> <memory> <optional>
  <string> <string_view> <unordered_map> <utility> <vector>
  <glm/vec2.hpp> <glm/vec3.hpp> <glm/vec4.hpp> <glm/mat4x4.hpp> <glm/gtc/quaternion.hpp>)

if(SC_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# sc_precompile(target [EXTRA <header>...] [REUSE_FROM <target>]): targets that reuse one
# precompiled header must compile with the same flags (GCC ignores it otherwise).
function(sc_precompile target)
  if(NOT SC_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(P "" "REUSE_FROM" "EXTRA" ${ARGN})
  if(P_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${SC_PCH_HEADERS} ${P_EXTRA})
  endif()
endfunction()
