# cmake -DEXE=... -DWORK=... -DCASE=<name> -P check_cli.cmake
# Command-line and start-up behaviour of the real executable, one case per CTest test.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run expected_rc expected_text)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${ARGN}\nexit code ${rc}, expected ${expected_rc}\n--- stdout\n${out}\n--- stderr\n${err}")
  endif()
  string(FIND "${out}${err}" "${expected_text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${ARGN}\nexpected the text: ${expected_text}\n--- stdout\n${out}\n--- stderr\n${err}")
  endif()
endfunction()

set(data --data-dir ${WORK}/data)

if(CASE STREQUAL "bad_values")
  # Each bad value: one message naming the option, exit 2, nothing run.
  run(2 "--fixed-dt: expected seconds, more than 0 and at most 1, got \"nan\"" ${EXE} --headless --fixed-dt nan ${data})
  run(2 "--fixed-dt: expected seconds" ${EXE} --headless --fixed-dt 1e309 ${data})
  run(2 "--window: expected WxH" ${EXE} --headless --window 10x10x10 ${data})
  run(2 "--window: expected WxH" ${EXE} --headless --window 0x10 ${data})
  run(2 "--seed: expected a whole number from 0 to 18446744073709551615, got \"-1\"" ${EXE} --headless --seed -1 ${data})
  run(2 "(out of range)" ${EXE} --headless --frames 99999999999999999999 ${data})
  run(2 "got \"1e400\"" ${EXE} --headless --frames 1e400 ${data})
  run(2 "--record-input: a headless run has no live pointer or keys to record"
      ${EXE} --headless --record-input ${WORK}/rec.txt ${data})
  run(2 "--report: cannot write ${WORK}/missing/r.json: the folder ${WORK}/missing does not exist"
      ${EXE} --headless --frames 1 --report ${WORK}/missing/r.json ${data})
  run(2 "--screenshot: a headless run draws nothing" ${EXE} --headless --screenshot ${WORK}/s.png ${data})
  run(2 "is never reached in a run of 5 frames" ${EXE} --offscreen --frames 5 --screenshot ${WORK}/s.png --screenshot-frame 5 ${data})
  run(2 "not expected: --bogus" ${EXE} --bogus)
elseif(CASE STREQUAL "help_version")
  run(0 "--fixed-dt SECONDS" ${EXE} --help)
  run(0 "(default: 720x1280)" ${EXE} --help)
  run(0 "shuriken-chef ${VERSION}" ${EXE} --version)
elseif(CASE STREQUAL "no_display")
  run(2 "no display found; run under a display, or use --headless"
      ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER ${EXE} --frames 1 ${data})
elseif(CASE STREQUAL "unwritable_outputs")
  # Asked-for files that cannot be written fail the run after it ends (exit 4).
  run(4 "cannot write the report /dev/full" ${EXE} --headless --frames 2 --report /dev/full ${data})
  run(4 "the screenshot /dev/full was not written" ${EXE} --offscreen --mute --frames 2 --screenshot /dev/full ${data})
elseif(CASE STREQUAL "needed_scene")
  # The interface scene (loaded asynchronously after the first) is broken: a clear stop, not
  # a game without its interface.
  file(COPY ${CONTENT}/ DESTINATION ${WORK}/content)
  file(WRITE ${WORK}/content/Scenes/Interface.scene.json "{\"objects\": [{\"name\": \"x\", \"components\": [{\"class\": \"Nope\"}]}]}")
  run(3 "the scene \"Interface\" does not load: Scenes/Interface.scene.json: at /objects/0/components/0/class: unknown component class"
      ${EXE} --headless --frames 60 --content ${WORK}/content ${data})
elseif(CASE STREQUAL "check_content_finds_unreferenced")
  file(WRITE ${WORK}/content/manifest.json "{\"scenes\": [\"Scenes/Main.scene.json\"]}")
  file(WRITE ${WORK}/content/Scenes/Main.scene.json "{\"objects\": [{\"name\": \"a\"}]}  // fine")
  # Nothing references these; the check loads them anyway.
  file(WRITE ${WORK}/content/Fruit/Lost.template.json "{\"object\": {\"name\": \"lost\", \"components\": [{\"class\": \"MeshRender\"}]}}")
  file(WRITE ${WORK}/content/Data/Loop.template.json "{\"object\": {\"template\": \"Data/Loop.template.json\"}}")
  run(1 "Fruit/Lost.template.json: at /object/components/0/class: unknown component class \"MeshRender\" (did you mean MeshRenderer?)"
      ${EXE} --check-content ${WORK}/content)
  run(1 "reference cycle: Data/Loop.template.json → Data/Loop.template.json" ${EXE} --check-content ${WORK}/content)
  run(1 "2 errors in ${WORK}/content" ${EXE} --check-content ${WORK}/content)
elseif(CASE STREQUAL "check_content")
  run(0 "content ok:" ${EXE} --check-content ${DIR})
elseif(CASE STREQUAL "schema_current")
  run(0 "wrote" ${EXE} --dump-schema ${WORK}/docs)
  foreach(f content-classes.md content.schema.json)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/docs/${f} ${DOCS}/${f} RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      message(FATAL_ERROR "docs/${f} is out of date: regenerate it with\n  build/shuriken-chef --dump-schema docs\nand commit the result")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
