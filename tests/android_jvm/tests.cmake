# The JNI Java bridge against an embedded JVM: stub Android classes compiled with javac stand
# in for the device. Its own executable, because a process can create only one JVM.
set(sc_android_jvm_dir ${CMAKE_CURRENT_LIST_DIR})

if(TARGET platform_jni AND Java_FOUND AND Java_JAVAC_EXECUTABLE)
  include(UseJava)
  function(sc_android_jvm_tests)
    set(CMAKE_JAVA_COMPILE_FLAGS --release 8)
    file(GLOB_RECURSE java_srcs CONFIGURE_DEPENDS ${sc_android_jvm_dir}/java/*.java)
    add_jar(android_jvm_stubs SOURCES ${java_srcs}
            OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/android_jvm)
    get_target_property(stubs_jar android_jvm_stubs JAR_FILE)

    file(GLOB test_srcs CONFIGURE_DEPENDS ${sc_android_jvm_dir}/*.cpp)
    add_executable(android_jvm_tests ${test_srcs})
    target_compile_options(android_jvm_tests PRIVATE ${SC_WARNINGS})
    target_compile_definitions(android_jvm_tests PRIVATE SC_ANDROID_STUBS_JAR="${stubs_jar}")
    target_link_libraries(android_jvm_tests PRIVATE platform_jni haptics GTest::gtest_main)
    add_dependencies(android_jvm_tests android_jvm_stubs)

    # The JVM handles SIGSEGV itself (implicit null checks) and keeps allocations for the
    # life of the process: keep the sanitizers from claiming either.
    set(env "LSAN_OPTIONS=suppressions=${sc_android_jvm_dir}/lsan.supp"
            "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1")
    gtest_discover_tests(android_jvm_tests
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "${env}"
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES)
  endfunction()
  sc_android_jvm_tests()
else()
  add_test(NAME android_jvm.skipped COMMAND ${CMAKE_COMMAND} -E echo
    "skipped: no JDK found (JNI or javac missing), so the embedded-JVM test of the JNI Java bridge did not run; install default-jdk-headless")
  set_tests_properties(android_jvm.skipped PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
endif()
