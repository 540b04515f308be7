# Cross build for 64-bit Windows with the MinGW-w64 compiler of Debian and
# Ubuntu (g++-mingw-w64-x86-64-posix: the "posix" thread model, which
# std::thread needs), with the tests run under Wine:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-windows -j && ctest --test-dir build-windows
#
# The programs are linked statically (see CMakeLists.txt): cubecases.exe
# needs no DLL beside it, and neither do the test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Look for libraries and headers of the target only, programs of the host only.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the test programs through Wine.  Debian's
# "wine" starts 64-bit programs as well; some installs only have "wine64".
find_program(CUBECASES_WINE NAMES wine wine64)
if(CUBECASES_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CUBECASES_WINE})
endif()

# Header-only libraries serve every target, but their packages on the build
# host point at /usr/include, which a Windows build must never search (its C
# library headers are Linux's).  Each one found there is staged with its
# headers alone under the build tree, where find_package looks for the
# target's packages.
set(cubecases_staged_headers ${CMAKE_BINARY_DIR}/host-header-only)
list(APPEND CMAKE_FIND_ROOT_PATH ${cubecases_staged_headers})
# toml++ is found by its header alone (see src/CMakeLists.txt).
if(EXISTS /usr/include/toml++/toml.h AND NOT EXISTS ${cubecases_staged_headers}/include/toml++)
  file(COPY /usr/include/toml++ DESTINATION ${cubecases_staged_headers}/include)
endif()
foreach(package_and_header IN ITEMS "nlohmann_json|nlohmann")
  string(REPLACE "|" ";" package_and_header ${package_and_header})
  list(GET package_and_header 0 package)
  list(GET package_and_header 1 header_dir)
  set(host_config /usr/share/cmake/${package})
  set(staged_config ${cubecases_staged_headers}/share/cmake/${package})
  if(EXISTS ${host_config}/${package}ConfigVersion.cmake AND EXISTS /usr/include/${header_dir}
     AND NOT EXISTS ${staged_config}/${package}Config.cmake)
    file(COPY /usr/include/${header_dir} DESTINATION ${cubecases_staged_headers}/include)
    file(COPY ${host_config}/${package}ConfigVersion.cmake DESTINATION ${staged_config})
    file(WRITE ${staged_config}/${package}Config.cmake
         "# Staged by cmake/mingw-w64.cmake: the headers of the build host's ${package}.\n"
         "if(NOT TARGET ${package}::${package})\n"
         "  add_library(${package}::${package} INTERFACE IMPORTED)\n"
         "  set_target_properties(${package}::${package} PROPERTIES\n"
         "    INTERFACE_INCLUDE_DIRECTORIES \"\${CMAKE_CURRENT_LIST_DIR}/../../../include\")\n"
         "endif()\n")
  endif()
endforeach()
