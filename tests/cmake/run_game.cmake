# sc_run_game(REPORT args...): runs ${EXE} --headless --report ${REPORT} args..., fails the
# script on a non-zero exit or on errors in the run's log, and leaves the report's text in
# `report`. For the -P scripts that check whole runs of the executable. A script that sets
# SC_RUN_MODE (a list of options) runs with those instead of --headless, e.g. in a window.
if(NOT DEFINED SC_RUN_MODE)
  set(SC_RUN_MODE --headless)
endif()
function(sc_run_game report_file)
  execute_process(COMMAND ${EXE} ${SC_RUN_MODE} --report ${report_file} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "shuriken-chef ${ARGN}: exit code ${rc}\n${out}\n${err}")
  endif()
  file(READ ${report_file} text)
  string(JSON errors GET "${text}" log error)
  if(NOT errors EQUAL 0)
    message(FATAL_ERROR "shuriken-chef ${ARGN}: ${errors} errors logged\n${err}")
  endif()
  set(report "${text}" PARENT_SCOPE)
endfunction()
