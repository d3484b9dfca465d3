# What the release side shares with the build.  The names and numbers of
# the update archive's parts have one definition,
# tools/update-archive/archive-names.sh, read here into variables of the
# same names (the plug-in's archive_names.h is made from them).  Each build
# tree gets build-paths.sh, which the scripts source to find this build's
# program, plug-in, reference setup library, release tools and signing key
# (qdbupd_write_build_paths, called once every target exists).

set(QDBUPD_ARCHIVE_NAMES "${PROJECT_SOURCE_DIR}/tools/update-archive/archive-names.sh")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QDBUPD_ARCHIVE_NAMES}")
file(STRINGS "${QDBUPD_ARCHIVE_NAMES}" archive_names REGEX "^[a-z_]+=")
foreach(line IN LISTS archive_names)
  string(REGEX MATCH "^([a-z_]+)=(.*)$" matched "${line}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

function(qdbupd_write_build_paths)
  set(plugin "")
  if(TARGET update_archive_plugin)
    set(plugin "$<TARGET_FILE:update_archive_plugin>")
  endif()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/build-paths.sh" CONTENT
"# What the scripts need of this build tree, written when it is configured
# (cmake/QdbupdReleaseSide.cmake).  Sourced; an empty path: not in this
# build.
qdbupd_build_program='$<TARGET_FILE:qdbupd>'
qdbupd_build_plugin='${plugin}'
qdbupd_build_instcore='$<TARGET_FILE:instcore>'
qdbupd_build_qdbpack='${QDBUPD_QDBPACK}'
qdbupd_build_qdbsign='${QDBUPD_QDBSIGN}'
qdbupd_build_signing_key='${QDBUPD_SIGNING_KEY_FILE}'
")
endfunction()
