# Runs the real executable headless and checks its exit code and report.
add_test(NAME app.HeadlessRunReportsTheNinePersistentObjects
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-test
          -DMODE=good -P ${PROJECT_SOURCE_DIR}/tests/app/check_run.cmake)
add_test(NAME app.BrokenFirstSceneFailsTheStartWithAMessage
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-test-bad
          -DMODE=bad -P ${PROJECT_SOURCE_DIR}/tests/app/check_run.cmake)
add_test(NAME app.HeadlessReplayStartsTheGameAndThrows
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-test-throw
          -DMODE=throw -P ${PROJECT_SOURCE_DIR}/tests/app/check_run.cmake)
set_tests_properties(app.HeadlessRunReportsTheNinePersistentObjects app.BrokenFirstSceneFailsTheStartWithAMessage
                     app.HeadlessReplayStartsTheGameAndThrows
  PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 120)

# Command line, start-up failures, content checks and the generated content reference.
set(cli_cases bad_values help_version no_display unwritable_outputs needed_scene check_content_finds_unreferenced
              schema_current no_sound escape_quits)
foreach(case IN LISTS cli_cases)
  add_test(NAME app.cli.${case}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-cli-${case} -DCASE=${case}
            -DCONTENT=${SC_CONTENT_DIR} -DDOCS=${PROJECT_SOURCE_DIR}/docs -DVERSION=${PROJECT_VERSION}
            -P ${PROJECT_SOURCE_DIR}/tests/app/check_cli.cmake)
  set_tests_properties(app.cli.${case} PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 120)
endforeach()
add_test(NAME app.cli.tools_help
  COMMAND ${CMAKE_COMMAND} -DWORK=${PROJECT_BINARY_DIR}/app-cli-tools -DCASE=tools_help
          "-DTOOLS=$<TARGET_FILE:make_sounds>,$<TARGET_FILE:make_textures>,$<TARGET_FILE:make_ui_icons>,$<TARGET_FILE:make_content>,$<TARGET_FILE:render_demo>,$<TARGET_FILE:showcase>"
          -P ${PROJECT_SOURCE_DIR}/tests/app/check_cli.cmake)
# --check-content on the game's content and on every content folder of the tests.
set(content_dirs ${SC_CONTENT_DIR})
file(GLOB_RECURSE fixture_json CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.json)
foreach(f IN LISTS fixture_json)
  string(REGEX REPLACE "^(.*/content)/.*$" "\\1" dir "${f}")
  if(NOT dir STREQUAL f)
    list(APPEND content_dirs ${dir})
  endif()
endforeach()
list(REMOVE_DUPLICATES content_dirs)
foreach(dir IN LISTS content_dirs)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${dir})
  string(REPLACE "/" "." name "${name}")
  add_test(NAME app.check_content.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-check-${name} -DCASE=check_content
            -DDIR=${dir} -P ${PROJECT_SOURCE_DIR}/tests/app/check_cli.cmake)
  set_tests_properties(app.check_content.${name} PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 120)
endforeach()
add_test(NAME app.UnusableReplayFailsTheStart
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:shuriken-chef> -DWORK=${PROJECT_BINARY_DIR}/app-test-replay
          -P ${PROJECT_SOURCE_DIR}/tests/app/check_replay.cmake)
set_tests_properties(app.UnusableReplayFailsTheStart PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 180)
# A longer headless game run under the sanitizers: any leak or memory error fails it.
if(SC_SANITIZE)
  add_test(NAME app.HeadlessRunOf300FramesIsCleanUnderSanitizers
    COMMAND shuriken-chef --headless --frames 300 --data-dir ${PROJECT_BINARY_DIR}/app-test-sanitized)
  set_tests_properties(app.HeadlessRunOf300FramesIsCleanUnderSanitizers
    PROPERTIES ENVIRONMENT "${SC_TEST_ENV}" TIMEOUT 600)
endif()
