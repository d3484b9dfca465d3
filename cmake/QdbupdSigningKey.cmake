# The signing party's DSA key: QDBUPD_SIGNING_KEY names its private key
# (PKCS#8, PEM or DER, as "openssl genpkey" writes it; 1024-bit p, 160-bit
# q).  Without it a development key is made in the build tree.  The public
# part is compiled into the program (QDBUPD_SIGNATURE_KEY_SOURCE), and the
# built program is signed with the private key (QDBUPD_SIGNING_KEY_FILE).
# openssl reads the key, so a key that it reads is what the build takes.

set(QDBUPD_SIGNING_KEY "" CACHE FILEPATH
    "The signing party's DSA private key (PKCS#8, PEM or DER); empty: a development key in the build tree")
find_program(QDBUPD_OPENSSL openssl)
if(NOT QDBUPD_OPENSSL)
  message(FATAL_ERROR "openssl (Debian package openssl) is needed to read the signing key")
endif()

if(QDBUPD_SIGNING_KEY)
  get_filename_component(key "${QDBUPD_SIGNING_KEY}" ABSOLUTE)
  if(NOT EXISTS "${key}")
    message(FATAL_ERROR "QDBUPD_SIGNING_KEY: no such file: ${key}")
  endif()
else()
  set(key "${CMAKE_BINARY_DIR}/signing/development-key.pem")
  if(NOT EXISTS "${key}")
    message(STATUS "QDBUPD_SIGNING_KEY is not set: making a development key, ${key}; "
                   "the program built here verifies only with it")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/signing")
    execute_process(
      COMMAND "${QDBUPD_OPENSSL}" genpkey -genparam -algorithm DSA
              -pkeyopt pbits:1024 -pkeyopt qbits:160
              -out "${CMAKE_BINARY_DIR}/signing/parameters.pem"
      COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET ERROR_QUIET)
    execute_process(
      COMMAND "${QDBUPD_OPENSSL}" genpkey
              -paramfile "${CMAKE_BINARY_DIR}/signing/parameters.pem"
              -out "${key}.new"
      COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET ERROR_QUIET)
    file(RENAME "${key}.new" "${key}")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${key}")

# The form qdbsign signs with: DER, or PEM whose first block is the key.
file(STRINGS "${key}" key_labels REGEX "^-----BEGIN " LIMIT_COUNT 1)
if(key_labels AND NOT key_labels MATCHES "^-----BEGIN (DSA )?PRIVATE KEY-----")
  message(FATAL_ERROR "The signing key ${key} must begin with its private key "
                      "(-----BEGIN PRIVATE KEY-----), not ${key_labels}")
endif()
# No passphrase is asked for: an encrypted key fails instead of waiting.
execute_process(
  COMMAND "${QDBUPD_OPENSSL}" pkey -in "${key}" -passin pass: -text -noout
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE key_text ERROR_VARIABLE key_error RESULT_VARIABLE key_result)
if(NOT key_result EQUAL 0)
  message(FATAL_ERROR "The signing key ${key} is no private key that openssl reads: ${key_error}")
endif()

# One number of the key as "0x.., 0x.., ..." and its size in bytes.
function(qdbupd_key_number label out_bytes out_size)
  string(REGEX MATCH "\n${label}: *\n([ 0-9a-f:\n]+)" found "${key_text}")
  if(NOT found)
    message(FATAL_ERROR "The signing key ${key} is not a DSA private key (no ${label})")
  endif()
  string(REGEX REPLACE "[ :\n]" "" hex "${CMAKE_MATCH_1}")
  # openssl prints whole bytes; a leading zero byte only keeps the sign.
  string(REGEX REPLACE "^(00)+" "" hex "${hex}")
  if(hex STREQUAL "")
    set(hex "00")
  endif()
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_bytes} "${bytes}" PARENT_SCOPE)
  set(${out_size} "${size}" PARENT_SCOPE)
endfunction()

qdbupd_key_number(P key_p key_p_size)
qdbupd_key_number(Q key_q key_q_size)
qdbupd_key_number(G key_g key_g_size)
qdbupd_key_number(pub key_y key_y_size)
# The top bytes decide the bit length: p must fill 128 bytes with its top
# bit set, q 20.
string(SUBSTRING "${key_p}" 2 1 p_top)
string(SUBSTRING "${key_q}" 2 1 q_top)
if(NOT key_p_size EQUAL 128 OR NOT key_q_size EQUAL 20
   OR NOT p_top MATCHES "[89a-f]" OR NOT q_top MATCHES "[89a-f]")
  message(FATAL_ERROR "The signing key ${key} is a DSA key of the wrong size: "
                      "p must have 1024 bits and q 160 "
                      "(openssl genpkey -genparam -algorithm DSA -pkeyopt pbits:1024 -pkeyopt qbits:160)")
endif()

set(QDBUPD_SIGNING_KEY_FILE "${key}" CACHE INTERNAL "The key the build signs with")
set(QDBUPD_SIGNATURE_KEY_SOURCE "${CMAKE_BINARY_DIR}/generated/signature_key.cpp")
configure_file("${PROJECT_SOURCE_DIR}/src/signature/signature_key.cpp.in"
               "${QDBUPD_SIGNATURE_KEY_SOURCE}" @ONLY)
