# The message box under wine on a virtual X display: OK pressed with xdotool,
# exit code checked (Windows builds only; included from CMakeLists.txt).
# Skipped (exit code 77) where Xvfb or xdotool is missing.  A prefix of its
# own: a prefix's desktop shows its windows on the display that its first
# program saw, and the console tests run with none.
add_test(NAME e2e_messagebox_ok
  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/messagebox_ok_test.sh"
          "${PROJECT_SOURCE_DIR}/cmake/wine-run"
          "${CMAKE_BINARY_DIR}/wineprefix-gui"
          "$<TARGET_FILE:qdbupd>")
set_tests_properties(e2e_messagebox_ok PROPERTIES
  LABELS "e2e;gui" TIMEOUT 300 SKIP_RETURN_CODE 77)

# The signed qdbupd.exe with an Authenticode signature added after it:
# qdbsign (built for the build machine) finds the program's own trailer in
# front of the certificate table and reports that it no longer verifies.
add_test(NAME e2e_authenticode
  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/authenticode_test.sh"
          "${QDBUPD_QDBSIGN}" "$<TARGET_FILE:qdbupd>")
set_tests_properties(e2e_authenticode PROPERTIES
  LABELS "e2e" TIMEOUT 300 SKIP_RETURN_CODE 77)

# The offline update archive that scripts/make-update makes from this
# qdbupd.exe, run under wine on a sample installation as a user runs it.
add_test(NAME e2e_update_archive
  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/update_archive_test.sh"
          "${PROJECT_SOURCE_DIR}/cmake/wine-run"
          "${CMAKE_BINARY_DIR}/wineprefix-archive" "${CMAKE_BINARY_DIR}"
          "$<TARGET_FILE:dll_probe>" "$<TARGET_FILE:planted_dll>")
set_tests_properties(e2e_update_archive PROPERTIES
  LABELS "e2e;gui" TIMEOUT 900 SKIP_RETURN_CODE 77)

# The manifest and the version information of qdbupd.exe, as Explorer
# reads them.
add_test(NAME e2e_program_resources
  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/program_resources_test.sh"
          "$<TARGET_FILE:qdbupd>" "${PROJECT_VERSION}")
set_tests_properties(e2e_program_resources PROPERTIES
  LABELS "e2e" TIMEOUT 60 SKIP_RETURN_CODE 77)
