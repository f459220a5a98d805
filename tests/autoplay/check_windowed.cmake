# A windowed run (SDL's offscreen driver; software GL where there is no GPU) keeps its memory
# and its graphics objects flat:
# - idle on the Intro, 1,500 frames hold what 300 frames hold: the same graphics objects and
#   resident memory within 16 MB (frames queued ahead of the driver used to pile up there,
#   about 100 kB a frame);
# - the bot's first three levels: the graphics objects at each level's start stay what a
#   level draws (a leak per cut or per level adds scores of meshes a level).
# Prints "skipped: ..." and passes where no GL window can be opened.
#   cmake -DEXE=... -DWORK=... -P check_windowed.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(window --offscreen --window 180x320 --fixed-dt 0.0166667 --seed 1)

execute_process(COMMAND ${EXE} ${window} --frames 1 --data-dir ${WORK}/probe-data
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message("skipped: no GL window can be opened here (exit code ${rc}): ${err}")
  return()
endif()

set(SC_RUN_MODE ${window})
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/run_game.cmake)

sc_run_game(${WORK}/idle-short.json --frames 300 --data-dir ${WORK}/idle-short-data)
string(JSON shortKb GET "${report}" memory residentKb)
string(JSON shortGpu GET "${report}" memory gpuObjects)
sc_run_game(${WORK}/idle-long.json --frames 1500 --data-dir ${WORK}/idle-long-data)
string(JSON longKb GET "${report}" memory residentKb)
string(JSON longGpu GET "${report}" memory gpuObjects)
math(EXPR growth "${longKb} - ${shortKb}")
message(STATUS "idle Intro: ${shortKb} kB after 300 frames, ${longKb} kB after 1500 (growth ${growth} kB); "
               "graphics objects ${shortGpu} / ${longGpu}")
if(growth GREATER 16384)
  message(FATAL_ERROR "an idle windowed run grew by ${growth} kB from frame 300 to frame 1500")
endif()
if(NOT shortGpu STREQUAL longGpu)
  message(FATAL_ERROR "the idle Intro's graphics objects changed: ${shortGpu} after 300 frames, ${longGpu} after 1500")
endif()

sc_run_game(${WORK}/bot.json --autoplay --autoplay-levels 3 --data-dir ${WORK}/bot-data)
string(JSON played LENGTH "${report}" autoplay levels)
if(NOT played EQUAL 3)
  message(FATAL_ERROR "the bot played ${played} levels, not 3")
endif()
foreach(i 0 1 2)
  foreach(kind meshes textures programs)
    string(JSON ${kind}${i} GET "${report}" autoplay levels ${i} gpuObjects ${kind})
  endforeach()
  message(STATUS "level ${i}: ${meshes${i}} meshes, ${textures${i}} textures, ${programs${i}} programs")
endforeach()
# Level 1 may make the last texture and program (the win panel's); later levels make none.
if(NOT textures2 EQUAL textures1 OR NOT programs2 EQUAL programs1)
  message(FATAL_ERROR "textures or programs grew from level 2 to level 3")
endif()
math(EXPR meshBound "${meshes0} + 30")
if(meshes1 GREATER meshBound OR meshes2 GREATER meshBound)
  message(FATAL_ERROR "mesh buffers grew level after level: ${meshes0}, ${meshes1}, ${meshes2}")
endif()
