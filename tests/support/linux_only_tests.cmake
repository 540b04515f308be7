# Tests that only Linux can run, declared with LINUX_TEST(suite, name,
# reason) (test_platform.h):
#
#   cubecases_linux_only_tests(<target> <source>...)
#
# builds the sources into <target> on Linux.  Elsewhere it builds instead a
# file made from their declarations, which holds a test of each name that
# is skipped with its reason.
#
# Run as a script, `cmake -DOUTPUT=<file> -DSOURCES=<a|b|...> -P` this
# file, it writes that file of skipped tests.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
  string(REPLACE "|" ";" sources "${SOURCES}")
  set(skipped "// Made by the build from the LINUX_TEST declarations of\n")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    string(APPEND skipped "//   ${name}\n")
  endforeach()
  string(APPEND skipped "// each test skipped with its reason, as this platform cannot run it.\n\n"
                        "#include <gtest/gtest.h>\n\nnamespace {\n")
  set(count 0)
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    # Each declaration: "LINUX_TEST(" suite, name, reason ")" and the body's
    # "{".  The reason may hold ';', which CMake would take for a list
    # separator, so the text is cut with FIND and SUBSTRING alone.
    while(TRUE)
      string(FIND "${text}" "LINUX_TEST(" start)
      if(start EQUAL -1)
        break()
      endif()
      math(EXPR start "${start} + 11")
      string(SUBSTRING "${text}" ${start} -1 text)
      string(FIND "${text}" "{" body)
      if(body EQUAL -1)
        message(FATAL_ERROR "${source}: a LINUX_TEST without a body")
      endif()
      string(SUBSTRING "${text}" 0 ${body} declaration)
      string(FIND "${declaration}" ")" close REVERSE)
      string(SUBSTRING "${declaration}" 0 ${close} arguments)
      string(FIND "${arguments}" "," first)
      string(SUBSTRING "${arguments}" 0 ${first} suite)
      math(EXPR first "${first} + 1")
      string(SUBSTRING "${arguments}" ${first} -1 arguments)
      string(FIND "${arguments}" "," second)
      string(SUBSTRING "${arguments}" 0 ${second} test)
      math(EXPR second "${second} + 1")
      string(SUBSTRING "${arguments}" ${second} -1 reason)
      string(STRIP "${suite}" suite)
      string(STRIP "${test}" test)
      string(STRIP "${reason}" reason)
      if(suite STREQUAL "" OR test STREQUAL "" OR NOT reason MATCHES "^\"")
        message(FATAL_ERROR "${source}: cannot read the LINUX_TEST declaration \"${declaration}\"")
      endif()
      string(APPEND skipped "\nTEST(${suite}, ${test}) {\n  GTEST_SKIP() << ${reason};\n}\n")
      math(EXPR count "${count} + 1")
    endwhile()
  endforeach()
  string(APPEND skipped "\n}  // namespace\n")
  if(count EQUAL 0)
    message(FATAL_ERROR "no LINUX_TEST declaration in ${SOURCES}")
  endif()
  file(WRITE "${OUTPUT}" "${skipped}")
  return()
endif()

set(cubecases_linux_only_script ${CMAKE_CURRENT_LIST_FILE})

function(cubecases_linux_only_tests target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(${target} PRIVATE ${ARGN})
    return()
  endif()
  set(sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE)
    list(APPEND sources "${source}")
  endforeach()
  string(REPLACE ";" "|" joined "${sources}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_linux_only_skipped.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${output}" "-DSOURCES=${joined}"
            -P ${cubecases_linux_only_script}
    DEPENDS ${sources} ${cubecases_linux_only_script}
    COMMENT "Making the skipped Linux-only tests of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
