# The generated content (fruit, effects, levels) is committed; it must match its generator.
add_test(NAME content.GeneratedContentMatchesItsGenerator
  COMMAND $<TARGET_FILE:make_content> --check ${SC_CONTENT_DIR})
