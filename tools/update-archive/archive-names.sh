# The names and numbers that the update archive's parts share, each defined
# here once: the plug-in and its tests read them from archive_names.h, which
# the build makes from this file; make-update hands them to the NSIS script
# as defines (ARCHIVE_PROGRAM for archive_program, and so on); the scripts
# and the shell tests source this file.  NAME=value lines, nothing else.

# The program's file in the storage folder.  The next run's sweep leaves a
# killed run's folder while this file cannot be deleted (its program still
# runs), so every part must agree on it.
qdbupd_archive_program=qdbupd.exe
# The archive's plug-in; the NSIS script calls it by this name less ".dll".
qdbupd_archive_plugin=qdbarchive.dll
# The folder of the storage folder that holds the files packed with zstd.
qdbupd_archive_packed_folder=packed
# A storage folder's name: this prefix and eight hexadecimal digits.
qdbupd_archive_storage_prefix=qdbupdate-
# Its lock lies beside it: the folder's name and this suffix.
qdbupd_archive_lock_suffix=.lock
# The longest ANSI path, in bytes (MAX_PATH less its NUL), that the program
# and the setup library take below the storage folder.
qdbupd_archive_path_limit=259
# The longest name NSIS gives its plug-in folder below TEMP: "ns", a letter,
# up to four hexadecimal digits, ".tmp".  With the plug-in it is the
# archive's share of the path limit below TEMP.
qdbupd_archive_nsis_plugin_folder=nsa1234.tmp
# The exit code of an archive that cannot unpack or start the program: the
# program's own PackageBroken, which the plug-in's report returns.
qdbupd_archive_broken_exit=2
