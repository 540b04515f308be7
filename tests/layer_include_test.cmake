# Compiles one-line units with the include directories a layer's library
# gives (its own and those of the layers it links): a header of its own
# layer or one below must build, a header of a layer above must not, so
# that the layering is held by the build and not by review.
#
# Usage: cmake -DCOMPILER=c++ -DINCLUDES="dir|dir|..." -DWORK=dir
#              -DREACHABLE="a.h|b.h" -DREFUSED="c.h|d.h"
#              -P layer_include_test.cmake
foreach(given COMPILER INCLUDES WORK REACHABLE REFUSED)
  if(NOT DEFINED ${given})
    message(FATAL_ERROR "layer_include_test: -D${given}= is missing")
  endif()
endforeach()
string(REPLACE "|" ";" include_dirs "${INCLUDES}")
string(REPLACE "|" ";" reachable "${REACHABLE}")
string(REPLACE "|" ";" refused "${REFUSED}")
set(include_flags "")
foreach(dir ${include_dirs})
  list(APPEND include_flags "-I${dir}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Compiles a unit that includes `header` alone; `status` is the compiler's
# exit status, `errors` what it wrote.
function(compile_including header status errors)
  string(MAKE_C_IDENTIFIER "${header}" unit)
  set(source "${WORK}/${unit}.cpp")
  file(WRITE "${source}" "#include \"${header}\"\n")
  execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${include_flags} "${source}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${status} "${result}" PARENT_SCOPE)
  set(${errors} "${output}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(header ${reachable})
  compile_including("${header}" status errors)
  if(NOT status EQUAL 0)
    string(APPEND faults "#include \"${header}\" does not build, and it should:\n${errors}\n")
  endif()
endforeach()
foreach(header ${refused})
  compile_including("${header}" status errors)
  if(status EQUAL 0)
    string(APPEND faults "#include \"${header}\" builds, and it runs up a layer\n")
  elseif(NOT errors MATCHES "${header}")
    # It failed, but not for want of the header.
    string(APPEND faults "#include \"${header}\" fails for another reason:\n${errors}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH reachable reached)
list(LENGTH refused kept_out)
message(STATUS "layer_include_test: ${reached} headers build, ${kept_out} of a layer above do not")
