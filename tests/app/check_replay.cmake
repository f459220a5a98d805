# cmake -DEXE=... -DWORK=... -P check_replay.cmake
# A --input replay that cannot be used fails the start: one clear line, non-zero exit, and
# it neither hangs (a FIFO without a writer) nor reads without end (a device).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a-directory)
file(WRITE ${WORK}/malformed.txt "1 down 1 1\n2 squeeze\n")
execute_process(COMMAND mkfifo ${WORK}/fifo RESULT_VARIABLE fifo_rc)
set(cases "/dev/zero|is not a regular file" "${WORK}/a-directory|is a directory"
          "${WORK}/missing.txt|cannot open the replay file" "${WORK}/malformed.txt|malformed.txt:2: unknown event")
if(fifo_rc EQUAL 0)
  list(APPEND cases "${WORK}/fifo|is not a regular file")
endif()
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 replay)
  list(GET parts 1 expected)
  execute_process(COMMAND ${EXE} --headless --frames 5 --input ${replay} --data-dir ${WORK}/data
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT rc EQUAL 3)
    message(FATAL_ERROR "--input ${replay}: exit '${rc}', expected a failed start (3)\n${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${err}")
  list(LENGTH lines n)
  if(NOT n EQUAL 1 OR NOT err MATCHES "cannot start: input: ${replay}:" OR NOT err MATCHES "${expected}")
    message(FATAL_ERROR "--input ${replay}: expected one line naming the file and '${expected}', got:\n${err}")
  endif()
endforeach()
