; The offline QDB update as users download it: one Windows executable that
; unpacks the program, the editions' package files and the database files
; into a fresh private folder, runs
;
;     PROGRAM /sfxstorage FOLDER <the archive's own command tail>
;
; waits for it, removes the folder and exits with the program's exit code.
; It shows no window of its own: the program's message box (or its silence
; with /silent) is the only report.  When the archive cannot unpack or start
; the program, its plug-in shows the program's own message for a broken
; archive (not with /silent) and the archive exits with the outcome the
; plug-in reports (PackageBroken).  A damaged or truncated archive runs
; nothing and exits with 2 without a word: NSIS checks its data before any
; line of this script runs.
;
; scripts/make-update compiles it with makensis and these defines:
;   ARCHIVE_...   the names and numbers the archive's parts share, one for
;                 each line of archive-names.sh (ARCHIVE_PROGRAM for
;                 qdbupd_archive_program, and so on)
;   TARGET        x86-unicode or amd64-unicode (the program's own machine)
;   PAYLOAD       the folder to store: prod-ed_*.qdu, qdb\..., and the
;                 files packed with zstd below ARCHIVE_PACKED_FOLDER
;   LZMA_PAYLOAD  (when there is any) the folder to compress with LZMA: the
;                 program, and the files LZMA packs smaller than zstd
;   PLUGINS       the folder that holds the plug-in, built for TARGET
;   LONGEST_PATH  the bytes of the longest path below the storage folder
;   OUT_FILE      the archive to write
;   QDB_VERSION   the offered database version as shown (12AB35-01)
;   QDB_NUMBERS   the same as four numbers, one for each byte (18.171.53.1)
;   COMPANY, COPYRIGHT, PRODUCT   the version information's texts of the
;                 program inside

Unicode true
Target ${TARGET}
; LZMA for the plug-in, the script and the files make-update leaves to
; it (the program, binary records); the rest is stored: make-update has
; packed signature text with zstd, which the plug-in decodes at many times
; the speed of NSIS's own decoders (docs/decisions.md).  The script's own
; data follows the last SetCompress, which is auto: 7-Zip reads the method
; of the whole archive from it.
SetCompressor /FINAL lzma
SetCompressorDictSize 1
; No file times in the archive, so that one set of inputs gives one archive.
SetDateSave off
; The integrity check cannot be switched off with /NCRC: a damaged archive
; must never run.  In silent mode a failed check exits with 2 and shows
; nothing, which a deployment needs.
CRCCheck force
SilentInstall silent
; The update replaces files in the program folder.
RequestExecutionLevel admin
; The manifest: Vista to Windows 11, sharp on a high-DPI screen, and
; Common Controls 6 from the system's side-by-side store rather than a
; comctl32.dll beside the archive.
ManifestSupportedOS all
ManifestDPIAware true
XPStyle on

; What Explorer's Properties show: the QDB version the archive carries.
VIProductVersion ${QDB_NUMBERS}
VIFileVersion ${QDB_NUMBERS}
VIAddVersionKey /LANG=1033 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1033 CompanyName "${COMPANY}"
VIAddVersionKey /LANG=1033 LegalCopyright "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 FileDescription "QDB database update ${QDB_VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${QDB_VERSION}"
VIAddVersionKey /LANG=1033 ProductVersion "${QDB_VERSION}"

Name "QDB update ${QDB_VERSION}"
Caption "QDB update ${QDB_VERSION}"
OutFile "${OUT_FILE}"

!addplugindir /${TARGET} "${PLUGINS}"
!include FileFunc.nsh
!include LogicLib.nsh

; The plug-in's calls name it without ".dll".
!searchreplace PLUGIN "${ARCHIVE_PLUGIN}" ".dll" ""

Var storage
Var tail

Function RemoveStorage
  ${If} $storage != ""
    ; A process cannot remove its own current folder.
    SetOutPath $TEMP
    RMDir /r $storage
  ${EndIf}
FunctionEnd

; The program cannot run: what was unpacked goes, the program's message
; for a broken archive shows (not with /silent), and the exit code is the
; outcome the plug-in reports; where it could not report at all, the one
; it would have reported.
Function ReportBroken
  Call RemoveStorage
  StrCpy $0 ${ARCHIVE_BROKEN_EXIT}
  ${PLUGIN}::ShowBroken $tail
  Pop $0
  SetErrorLevel $0
FunctionEnd

Section
  ${GetParameters} $tail
  ; The folder is made before anything is unpacked, so the plug-in is on
  ; the disk before the payload can fill it.  It lies below the user's
  ; temporary folder, or below the system's, %WINDIR%\Temp, where the
  ; user's cannot hold the program's paths (too long, or not in the ANSI
  ; code page); it removes the folders of killed runs first.
  ${PLUGIN}::MakeStorage $TEMP "$WINDIR\Temp" ${LONGEST_PATH}
  Pop $storage
  ${If} $storage == ""
    Call ReportBroken
    Return
  ${EndIf}

  ClearErrors
  SetOutPath $storage
  SetCompress off
  File /r "${PAYLOAD}\*.*"
  SetCompress auto
!ifdef LZMA_PAYLOAD
  File /r "${LZMA_PAYLOAD}\*.*"
!endif
  ${If} ${Errors}
    Call ReportBroken
    Return
  ${EndIf}
  ${PLUGIN}::Unpack "$storage\${ARCHIVE_PACKED_FOLDER}" $storage
  Pop $0
  ${If} $0 != "ok"
    Call ReportBroken
    Return
  ${EndIf}

  ClearErrors
  ExecWait '"$storage\${ARCHIVE_PROGRAM}" /sfxstorage "$storage" $tail' $R6
  ${If} ${Errors}
    Call ReportBroken
    Return
  ${EndIf}
  Call RemoveStorage
  SetErrorLevel $R6
SectionEnd

; NSIS unpacks the plug-in below $TEMP, in a folder of its own whose name
; is at most as long as ARCHIVE_NSIS_PLUGIN_FOLDER.  Where $TEMP takes no
; file (read-only, or a path too long for the plug-in's within the path
; limit), the system's temporary folder serves instead, as NSIS itself
; chooses it on Windows for a $TEMP it cannot write (wine's GetTempFileName
; does not tell NSIS, but leaves no file either).
Function .onInit
  StrLen $0 "$TEMP\${ARCHIVE_NSIS_PLUGIN_FOLDER}\${ARCHIVE_PLUGIN}"
  ${If} $0 <= ${ARCHIVE_PATH_LIMIT}
    GetTempFileName $0 $TEMP
    ${If} ${FileExists} $0
      Delete $0
      Return
    ${EndIf}
  ${EndIf}
  UnsafeStrCpy $TEMP "$WINDIR\Temp"
FunctionEnd

; An extraction that the installer system gives up on (no room left, say)
; ends here instead of in the section.
Function .onInstFailed
  Call ReportBroken
FunctionEnd
