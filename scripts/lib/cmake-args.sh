# Sourced by scripts/setup, scripts/test-sanitizers and scripts/fuzz: the CMake arguments a
# new build folder gets. sc_cmake_args DIR fills the array sc_cmake_args_out:
#   Ninja for a new folder (an existing one keeps the generator it was made with), and
#   ccache as the compiler launcher when it is installed (CCACHE_DISABLE=1 turns it off for
#   one run).
sc_cmake_args() {
  sc_cmake_args_out=()
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then sc_cmake_args_out+=(-G Ninja); fi
  if command -v ccache >/dev/null; then
    sc_cmake_args_out+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
}
