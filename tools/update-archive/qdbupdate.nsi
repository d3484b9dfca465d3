; The offline QDB update as users download it: one Windows executable that
; unpacks qdbupd.exe, the editions' package files and the database files into
; a fresh private folder, runs
;
;     qdbupd.exe /sfxstorage FOLDER <the archive's own command tail>
;
; waits for it, removes the folder and exits with the program's exit code.
; It shows no window of its own: qdbupd's message box (or its silence with
; /silent) is the only report.  A damaged or truncated archive, or one that
; cannot be unpacked, runs nothing and exits with 2, qdbupd's "the archive is
; broken, download it again".
;
; scripts/make-update compiles it with makensis and these defines:
;   TARGET       x86-unicode or amd64-unicode (the program's own machine)
;   PAYLOAD      the folder to pack: qdbupd.exe, prod-ed_*.qdu, qdb\...
;   OUT_FILE     the archive to write
;   QDB_VERSION  the offered database version as shown, for the caption

Unicode true
Target ${TARGET}
; A signature database compresses well, and users pay for the download.
SetCompressor /SOLID /FINAL lzma
; No file times in the archive, so that one set of inputs gives one archive.
SetDateSave off
; The integrity check cannot be switched off with /NCRC: a damaged archive
; must never run.  In silent mode a failed check exits with 2 and shows
; nothing, which a deployment needs.
CRCCheck force
SilentInstall silent
; The update replaces files in the program folder.
RequestExecutionLevel admin

Name "QDB update ${QDB_VERSION}"
Caption "QDB update ${QDB_VERSION}"
OutFile "${OUT_FILE}"

!include FileFunc.nsh
!include LogicLib.nsh

!define EXIT_PACKAGE_BROKEN 2

Var storage

; Makes the folder $R0 with a protected access list: only the system, the
; administrators and the folder's owner (this process's user) may enter it,
; whatever the folder above lets others do.  Out: $R2 non-zero when made;
; zero when the folder exists already or cannot be made private.
Function CreatePrivateFolder
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)", i 1, *p .R7, p 0) i .R2'
  ${If} $R2 <> 0
    ; SECURITY_ATTRIBUTES: the System plugin lays members out unpadded, so
    ; the 64-bit form spells out its padding.
!if ${NSIS_PTR_SIZE} > 4
    System::Call '*(i 24, i 0, p R7, i 0, i 0) p .R8'
!else
    System::Call '*(i 12, p R7, i 0) p .R8'
!endif
    System::Call 'kernel32::CreateDirectoryW(w R0, p R8) i .R2'
    System::Free $R8
    System::Call 'kernel32::LocalFree(p R7)'
  ${EndIf}
FunctionEnd

; Out: $storage, a new empty folder below BASE that only this run uses;
; empty when none can be made.
!macro MakeFolderBelow BASE
  StrCpy $storage ""
  StrCpy $R1 0
  ${Do}
    ; GetTempFileName names a file that did not exist; the folder takes
    ; the name over.  CreateDirectoryW fails when another process was
    ; quicker, and the loop tries another name.
    GetTempFileName $R0 "${BASE}"
    ${IfThen} $R0 == "" ${|} ${Break} ${|}
    Delete $R0
    Call CreatePrivateFolder
    ${If} $R2 <> 0
      StrCpy $storage $R0
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${LoopUntil} $R1 >= 10
!macroend

; The program reads its own file and the folder through the ANSI code page,
; so both must be named by a path that the code page can hold.  Out: $R3 = 1
; when $storage converts to ANSI and back unchanged.
Function StorageSurvivesAnsi
  System::Call 'kernel32::lstrcpynA(m .R4, m "$storage", i ${NSIS_MAX_STRLEN})'
  StrCpy $R3 0
  StrCmpS $R4 $storage 0 +2
  StrCpy $R3 1
FunctionEnd

Function RemoveStorage
  ${If} $storage != ""
    ; A process cannot remove its own current folder.
    SetOutPath $TEMP
    RMDir /r $storage
  ${EndIf}
FunctionEnd

Section
  !insertmacro MakeFolderBelow $TEMP
  ${If} $storage != ""
    Call StorageSurvivesAnsi
    ${If} $R3 = 0
      ; A user temporary folder whose name the code page cannot hold (a
      ; user name in another script): the system's temporary folder, whose
      ; path is plain and which this elevated process may write.
      RMDir $storage
      !insertmacro MakeFolderBelow "$WINDIR\Temp"
    ${EndIf}
  ${EndIf}
  ${If} $storage == ""
    SetErrorLevel ${EXIT_PACKAGE_BROKEN}
    Return
  ${EndIf}

  ClearErrors
  SetOutPath $storage
  File /r "${PAYLOAD}\*.*"
  ${If} ${Errors}
    Call RemoveStorage
    SetErrorLevel ${EXIT_PACKAGE_BROKEN}
    Return
  ${EndIf}

  ${GetParameters} $R5
  ClearErrors
  ExecWait '"$storage\qdbupd.exe" /sfxstorage "$storage" $R5' $R6
  ${If} ${Errors}
    StrCpy $R6 ${EXIT_PACKAGE_BROKEN}
  ${EndIf}
  Call RemoveStorage
  SetErrorLevel $R6
SectionEnd

; An extraction that the installer system gives up on (no room left, say)
; ends here instead of in the section.
Function .onInstFailed
  Call RemoveStorage
  SetErrorLevel ${EXIT_PACKAGE_BROKEN}
FunctionEnd
