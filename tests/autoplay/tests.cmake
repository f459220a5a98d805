# The bot plays the real executable headless: it wins level 1 with a fixed seed slicing at
# least half of the fruit, its recorded input replays the same run without it, the progress
# is there after a restart, and a short soak keeps the resident memory flat.
add_test(NAME autoplay.WinsLevelOneAndItsRecordingReplays
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/autoplay-win
          -P ${PROJECT_SOURCE_DIR}/tests/autoplay/check_autoplay.cmake)
add_test(NAME autoplay.ShortSoakKeepsMemoryFlat
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/autoplay-soak
          -DSOAK=ON -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/tests/autoplay/check_autoplay.cmake)
set_tests_properties(autoplay.WinsLevelOneAndItsRecordingReplays autoplay.ShortSoakKeepsMemoryFlat
  PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 600)

# Windowed (offscreen GL): memory and graphics objects stay flat. Not under the sanitizers,
# whose allocator quarantine grows memory by design.
if(NOT SC_SANITIZE)
  add_test(NAME autoplay.WindowedRunsKeepMemoryAndGraphicsObjectsFlat
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/autoplay-windowed
            -P ${PROJECT_SOURCE_DIR}/tests/autoplay/check_windowed.cmake)
  set_tests_properties(autoplay.WindowedRunsKeepMemoryAndGraphicsObjectsFlat
    PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 600 SKIP_REGULAR_EXPRESSION "skipped:")
endif()
