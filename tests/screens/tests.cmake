# Screenshots of the real game: the executable runs under SDL's offscreen driver with a
# replay, writes a PNG, and the test checks its pixels. Its own program, as it needs the
# executable built. The whole-run test also plays the game in-process (GameSession).
file(GLOB sc_screens_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(screens_tests ${sc_screens_srcs})
target_compile_options(screens_tests PRIVATE ${SC_WARNINGS})
target_compile_definitions(screens_tests PRIVATE SC_GAME_EXE="$<TARGET_FILE:shuriken-chef>"
                           SC_SCREENS_WORK="${CMAKE_BINARY_DIR}/screens-test")
target_link_libraries(screens_tests PRIVATE sc_test_support nlohmann_json::nlohmann_json GTest::gtest_main)
add_dependencies(screens_tests shuriken-chef)
sc_sanitizer_defaults(screens_tests)
gtest_discover_tests(screens_tests
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 300
  DISCOVERY_TIMEOUT 60)
