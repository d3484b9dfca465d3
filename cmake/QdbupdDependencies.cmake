# The two libraries that the program links, as imported targets for both
# builds:
#
#   ZLIB::ZLIB          native: zlib1g-dev; Windows: libz-mingw-w64-dev (the
#                       static libz.a, so the program needs no zlib1.dll)
#   CryptoPP::CryptoPP  native: libcrypto++-dev; Windows: the static library
#                       that scripts/build-cryptopp-mingw builds from Debian's
#                       source package, found in QDBUPD_CRYPTOPP_MINGW_DIR
#
# and, for the update archive's plug-in (Windows only):
#
#   zstd::zstd          the static library that scripts/build-zstd-mingw
#                       builds from Debian's source package, found in
#                       QDBUPD_ZSTD_MINGW_DIR

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# qdbupd_mingw_library(VARIABLE SCRIPT FILE): VARIABLE, a cache path, names
# the folder of a library built for mingw, which holds FILE (the file that
# scripts/SCRIPT checks a finished build by).  Left empty, or set by the
# script once and gone since, configure runs the script, which reuses a
# finished build from its cache folder outside the source tree, so only the
# first configure on a machine waits for it.  A folder given by hand is
# taken as it is.
function(qdbupd_mingw_library variable script file)
  set(${variable} "" CACHE PATH "the build of scripts/${script}; empty: run it")
  if("${${variable}}" STREQUAL ""
     OR ("${${variable}}" STREQUAL "${${variable}_FROM_SCRIPT}"
         AND NOT EXISTS "${${variable}}/${file}"))
    message(STATUS "${QDBUPD_MINGW_HOST}: scripts/${script} (the first time takes a while)")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env "QDBUPD_MINGW_HOST=${QDBUPD_MINGW_HOST}"
              "${PROJECT_SOURCE_DIR}/scripts/${script}"
      OUTPUT_VARIABLE output
      RESULT_VARIABLE result
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "scripts/${script} failed (${result})")
    endif()
    string(REGEX REPLACE ".*\n" "" folder "${output}")
    set(${variable} "${folder}" CACHE PATH "the build of scripts/${script}; empty: run it" FORCE)
    set(${variable}_FROM_SCRIPT "${folder}" CACHE INTERNAL "")
  endif()
  if(NOT EXISTS "${${variable}}/${file}")
    message(FATAL_ERROR "${variable}=${${variable}} holds no ${file}")
  endif()
  message(STATUS "${variable}: ${${variable}}")
endfunction()

if(WIN32)
  qdbupd_mingw_library(QDBUPD_CRYPTOPP_MINGW_DIR build-cryptopp-mingw lib/libcryptopp.a)
  set(cryptopp_library "${QDBUPD_CRYPTOPP_MINGW_DIR}/lib/libcryptopp.a")
  set(cryptopp_include "${QDBUPD_CRYPTOPP_MINGW_DIR}/include")
else()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(PC_CRYPTOPP QUIET libcrypto++)
  endif()
  find_path(cryptopp_include cryptopp/integer.h
            HINTS ${PC_CRYPTOPP_INCLUDE_DIRS})
  find_library(cryptopp_library NAMES crypto++ cryptopp
               HINTS ${PC_CRYPTOPP_LIBRARY_DIRS})
  if(NOT cryptopp_include OR NOT cryptopp_library)
    message(FATAL_ERROR "Crypto++ not found (Debian package libcrypto++-dev)")
  endif()
endif()

if(NOT TARGET CryptoPP::CryptoPP)
  add_library(CryptoPP::CryptoPP UNKNOWN IMPORTED)
  # SYSTEM: the library's headers do not pass the project's warning flags.
  set_target_properties(CryptoPP::CryptoPP PROPERTIES
    IMPORTED_LOCATION "${cryptopp_library}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${cryptopp_include}"
    INTERFACE_INCLUDE_DIRECTORIES "${cryptopp_include}")
endif()

if(WIN32 AND NOT TARGET zstd::zstd)
  qdbupd_mingw_library(QDBUPD_ZSTD_MINGW_DIR build-zstd-mingw lib/libzstd.a)
  add_library(zstd::zstd STATIC IMPORTED)
  set_target_properties(zstd::zstd PROPERTIES
    IMPORTED_LOCATION "${QDBUPD_ZSTD_MINGW_DIR}/lib/libzstd.a"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${QDBUPD_ZSTD_MINGW_DIR}/include"
    INTERFACE_INCLUDE_DIRECTORIES "${QDBUPD_ZSTD_MINGW_DIR}/include")
endif()
