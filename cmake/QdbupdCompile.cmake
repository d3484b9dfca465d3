# Compiler settings shared by every target: high warnings (errors with
# QDBUPD_WARNINGS_AS_ERRORS) and, for Windows, a statically linked runtime so
# that the executables need no DLL that a bare Windows lacks.

add_library(qdbupd_compile_options INTERFACE)
target_compile_options(qdbupd_compile_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual
  -Wformat=2 -Wundef -Wimplicit-fallthrough
  $<$<BOOL:${QDBUPD_WARNINGS_AS_ERRORS}>:-Werror>)
target_include_directories(qdbupd_compile_options INTERFACE
  "${PROJECT_SOURCE_DIR}/src")

if(WIN32)
  target_compile_definitions(qdbupd_compile_options INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # Debug information for the file kept beside the shipped program; -g does
  # not change the code.  The folders the build ran in are named by fixed
  # stand-ins, and the PE header carries no link time, so one commit built
  # with one key gives the same program in any folder at any time.  (The
  # later map wins where both match: the build tree may lie in the sources.)
  target_compile_options(qdbupd_compile_options INTERFACE
    -g
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=qdbupd"
    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=qdbupd-build")
  target_link_options(qdbupd_compile_options INTERFACE
    -static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
endif()

# qdbupd_library(NAME SOURCES... [DEPENDS libs...])
function(qdbupd_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC qdbupd_compile_options ${ARG_DEPENDS})
endfunction()

# qdbupd_setup_library(NAME SOURCES... [DEPENDS libs...]): a library with the
# setup library's entry points, named NAME.dll in every build (an ELF shared
# object natively).  The 32-bit Windows build exports the __stdcall entry
# points without their "@20".
function(qdbupd_setup_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qdbupd_compile_options ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${name} PRIVATE -Wl,--kill-at)
  endif()
endfunction()
