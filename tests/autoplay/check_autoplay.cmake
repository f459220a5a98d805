# cmake -DEXE=... -DWORK=... [-DSOAK=ON -DSOURCE_DIR=...] -P check_autoplay.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/run_game.cmake)

if(SOAK)
  # 30 levels in one process: from the 10th on (every level and upgrade seen by then) the
  # resident memory stays within 1 MB. tools/soak runs the long version (1,000 levels).
  sc_run_game(${WORK}/soak.json --autoplay --autoplay-levels 30 --data-dir ${WORK}/data)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREPORT=${WORK}/soak.json -DLEVELS=30 -DFROM=10
                          -P ${SOURCE_DIR}/tools/soak_check.cmake RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the soak check failed")
  endif()
  return()
endif()

# The bot plays level 1 and the run ends when it is over.
sc_run_game(${WORK}/bot.json --autoplay --autoplay-levels 1 --seed 7 --data-dir ${WORK}/data --record-input ${WORK}/bot.txt)
set(bot "${report}")
string(JSON level GET "${bot}" autoplay levels 0 level)
string(JSON outcome GET "${bot}" autoplay levels 0 outcome)
string(JSON seen GET "${bot}" game levels 0 fruitSpawned)
string(JSON sliced GET "${bot}" game levels 0 fruitSliced)
string(JSON index GET "${bot}" game levelIndex)
message(STATUS "bot: ${level}: ${outcome}, sliced ${sliced} of ${seen} fruit")
if(NOT level STREQUAL "Level 1 - Orchard" OR NOT outcome STREQUAL "Victory" OR NOT index EQUAL 1)
  message(FATAL_ERROR "the bot did not win level 1: ${level}, ${outcome}, stored level index ${index}")
endif()
math(EXPR twice "${sliced} * 2")
if(seen LESS 10 OR twice LESS seen)
  message(FATAL_ERROR "the bot sliced ${sliced} of ${seen} fruit: fewer than half")
endif()

# A run that ends while the bot's level is in play: that level's outcome is null, as the
# game's own outcome is.
sc_run_game(${WORK}/in-play.json --autoplay --frames 200 --seed 7 --data-dir ${WORK}/in-play-data)
string(JSON state GET "${report}" game state)
string(JSON levelOutcome TYPE "${report}" autoplay levels 0 outcome)
string(JSON gameOutcome TYPE "${report}" game outcome)
if(NOT state STREQUAL "InGame" OR NOT levelOutcome STREQUAL "NULL" OR NOT gameOutcome STREQUAL "NULL")
  message(FATAL_ERROR "in play: state ${state}, the bot's level outcome ${levelOutcome}, the game's ${gameOutcome}")
endif()

# Its recorded pointer, played back without the bot, gives the same game.
string(JSON frames GET "${bot}" frames)
sc_run_game(${WORK}/replay.json --input ${WORK}/bot.txt --seed 7 --frames ${frames} --data-dir ${WORK}/replay-data)
string(JSON botGame GET "${bot}" game)
string(JSON replayGame GET "${report}" game)
if(NOT botGame STREQUAL replayGame)
  message(FATAL_ERROR "the replay of the bot's input differs:\nbot:    ${botGame}\nreplay: ${replayGame}")
endif()
string(JSON presses GET "${report}" input pointerPresses)
string(JSON botPresses GET "${bot}" input pointerPresses)
if(NOT presses EQUAL botPresses OR presses LESS 5)
  message(FATAL_ERROR "pointer presses: bot ${botPresses}, replay ${presses}")
endif()

# Quit and start again on the same data: the next level is the one that comes up.
sc_run_game(${WORK}/again.json --frames 3 --data-dir ${WORK}/data)
string(JSON again GET "${report}" game levelIndex)
string(JSON againLevel GET "${report}" game level)
if(NOT again EQUAL 1 OR NOT againLevel MATCHES "^Level 2")
  message(FATAL_ERROR "after a restart: level index ${again} (${againLevel}); the won level was not kept")
endif()
