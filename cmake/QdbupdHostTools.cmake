# QDBUPD_QDBSIGN: the qdbsign that signs the built program, and the target
# that makes it; QDBUPD_QDBPACK: the qdbpack that the update archive's test
# writes package files with.  A native build has its own; a cross build builds the
# same sources for the build machine below its tree (host-tools/), with the
# same signing key.

if(NOT CMAKE_CROSSCOMPILING)
  set(QDBUPD_QDBSIGN "$<TARGET_FILE:qdbsign>")
  set(QDBUPD_QDBSIGN_TARGET qdbsign)
  set(QDBUPD_QDBPACK "$<TARGET_FILE:qdbpack>")
  return()
endif()

include(ExternalProject)
set(host_tools "${CMAKE_BINARY_DIR}/host-tools")
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${host_tools}"
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DQDBUPD_BUILD_TESTS=OFF
    "-DQDBUPD_SIGNING_KEY=${QDBUPD_SIGNING_KEY_FILE}"
  BUILD_COMMAND "${CMAKE_COMMAND}" --build "${host_tools}" --target qdbsign qdbpack
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${host_tools}/tools/qdbsign/qdbsign"
                   "${host_tools}/tools/qdbpack/qdbpack"
  USES_TERMINAL_BUILD ON)
set(QDBUPD_QDBSIGN "${host_tools}/tools/qdbsign/qdbsign")
set(QDBUPD_QDBSIGN_TARGET host_tools)
set(QDBUPD_QDBPACK "${host_tools}/tools/qdbpack/qdbpack")
