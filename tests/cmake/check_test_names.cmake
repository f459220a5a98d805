# Test names read as words (ctest: build.TestNamesAreReadable).
#   cmake -DBUILD_DIR=<build> -DCTEST=<ctest> -P check_test_names.cmake
# A parameterized test needs a name generator (no ".../3") and no name may show a value's
# bytes: both change between builds and say nothing about the case.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${CTEST}" -N WORKING_DIRECTORY "${BUILD_DIR}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "Test +#[0-9]+: (.*)$")
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "/[0-9]+$" OR name MATCHES "byte object" OR name MATCHES "GetParam")
      string(APPEND bad "  ${name}\n")
    endif()
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names without a name generator (give INSTANTIATE_TEST_SUITE_P one, and the parameter struct a PrintTo):\n${bad}")
endif()
