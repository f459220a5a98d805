# Runs the real executable headless and checks its exit code and report.
add_test(NAME app.HeadlessRunReportsTheNinePersistentObjects
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-test
          -DMODE=good -P ${PROJECT_SOURCE_DIR}/tests/app/check_run.cmake)
add_test(NAME app.BrokenFirstSceneFailsTheStartWithAMessage
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-test-bad
          -DMODE=bad -P ${PROJECT_SOURCE_DIR}/tests/app/check_run.cmake)
set_tests_properties(app.HeadlessRunReportsTheNinePersistentObjects app.BrokenFirstSceneFailsTheStartWithAMessage
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen" TIMEOUT 120)
