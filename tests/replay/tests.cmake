# Deterministic replays of whole game runs: the real executable plays a scripted session
# headless, records it, replays the record, and the runs' reports are compared frame by frame.
file(GLOB sc_replay_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(replay_tests ${sc_replay_srcs})
target_compile_options(replay_tests PRIVATE ${SC_WARNINGS})
target_compile_definitions(replay_tests PRIVATE SC_GAME_EXE="$<TARGET_FILE:shuriken-chef>"
                           SC_REPLAY_WORK="${PROJECT_BINARY_DIR}/replay-test")
target_link_libraries(replay_tests PRIVATE sc_test_support nlohmann_json::nlohmann_json GTest::gtest_main)
add_dependencies(replay_tests shuriken-chef)
sc_sanitizer_defaults(replay_tests)
gtest_discover_tests(replay_tests
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 300
  DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
