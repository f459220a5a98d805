# Sourced by scripts/setup, scripts/test-sanitizers and scripts/fuzz.
#
# sc_cmake_args DIR fills the array sc_cmake_args_out with the CMake arguments for the build
# folder DIR:
#   Ninja for a new folder (an existing one keeps the generator it was made with);
#   ccache as the compiler launcher when it is installed (CCACHE_DISABLE=1 turns it off for
#   one run);
#   the unity build (SC_UNITY_BUILD) when SC_CI_BUILD=1, which .ci/run sets: a build made
#   once from scratch does about half the compile work in batches; without it the option is
#   turned off again, as an edit recompiles a whole batch.
sc_cmake_args() {
  sc_cmake_args_out=()
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then sc_cmake_args_out+=(-G Ninja); fi
  if command -v ccache >/dev/null; then
    sc_cmake_args_out+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  if [ "${SC_CI_BUILD:-0}" = 1 ]; then
    sc_cmake_args_out+=(-DSC_UNITY_BUILD=ON)
  else
    sc_cmake_args_out+=(-DSC_UNITY_BUILD=OFF)
  fi
}

# sc_configure_sanitize SOURCE DIR: the one clang build that scripts/test-sanitizers and
# scripts/fuzz share. AddressSanitizer (leak detection included) and
# UndefinedBehaviorSanitizer in every file, libFuzzer's coverage instrumentation in every
# file, the tests, tools and fuzz programs; no benchmarks. The libraries at -O1, everything
# else at -O0, all with line tables (-g1, enough for readable reports): the code the tests
# and fuzzers spend their time in runs about two and a half times as fast as at -O0 (the
# suite, and five times the fuzz inputs a second), and the test files, half of the
# compile work, stay cheap. A folder made by an older form of the scripts (gcc, or without
# the fuzzers) is made again from scratch.
sc_configure_sanitize() {
  local src="$1" dir="$2"
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^SC_FUZZ:BOOL=ON$' "$dir/CMakeCache.txt"; then
    echo "scripts: $dir was made for another build; making it again"
    rm -rf "$dir"
  fi
  sc_cmake_args "$dir"
  cmake -S "$src" -B "$dir" "${sc_cmake_args_out[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSC_SANITIZE=ON -DSC_FUZZ=ON -DSC_BUILD_TESTS=ON -DSC_BUILD_BENCH=OFF -DSC_BUILD_TOOLS=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" \
    -DSC_LIBRARY_OPTIONS=-O1 >/dev/null
}
