# add_qt_test_functions(TARGET [ENVIRONMENT var=value...])
#
# One ctest entry per test function of the Qt Test program TARGET, named
# TARGET.function and running "TARGET function", so that one failing function
# does not hide the others. The functions are listed after every build of
# TARGET with "TARGET -functions": a new test function needs no CMake change.
# Before the first build, ctest shows TARGET_NOT_BUILT.

set(_qt_test_functions_script "${CMAKE_CURRENT_LIST_FILE}")

function(add_qt_test_functions target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions.cmake")
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${stub}"
       "if(EXISTS \"${listed}\")\n"
       "  include(\"${listed}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${stub}")
  # The listing runs the program: offscreen, and without leak reports, which
  # belong to the test runs themselves.
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${target}>" -D "NAME=${target}"
            -D "OUTPUT=${listed}" -D "ENVIRONMENT=${arg_ENVIRONMENT}"
            -P "${_qt_test_functions_script}"
    BYPRODUCTS "${listed}"
    VERBATIM)
endfunction()

# Run as a script after a build: writes the ctest entries of PROGRAM.
if(CMAKE_SCRIPT_MODE_FILE AND PROGRAM)
  execute_process(COMMAND "${PROGRAM}" -functions OUTPUT_VARIABLE listing
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${PROGRAM} -functions failed: ${failed}")
  endif()
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
  set(entries "")
  foreach(function IN LISTS functions)
    string(REPLACE "()" "" function "${function}")
    set(test "${NAME}.${function}")
    string(APPEND entries "add_test([=[${test}]=] [=[${PROGRAM}]=] [=[${function}]=])\n")
    if(ENVIRONMENT)
      string(APPEND entries
             "set_tests_properties([=[${test}]=] PROPERTIES ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
    endif()
  endforeach()
  file(WRITE "${OUTPUT}" "${entries}")
endif()
