; MOX Tools for 64-bit Windows: the Explorer extension and the command-line tools, per machine.
;
; makensis -DVERSION=2012.0 -DSRCDIR=<repository> -DFILES_NSH=<list of built files>
;          -DOUTFILE=<setup.exe> mox-tools.nsi
;
; Command line of the setup: /S (silent), /PATH=1 (add the tools' folder to the system PATH;
; /PATH=0 leaves it out), /D=<folder> (last, unquoted: the installation folder).
; The uninstaller takes /S too.

!macro RequireDefine NAME
  !ifndef ${NAME}
    !error "${NAME} must be given with -D${NAME}=..."
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine SRCDIR
!insertmacro RequireDefine FILES_NSH
!insertmacro RequireDefine OUTFILE

; The DLL is 64-bit: a 64-bit setup registers it in its own process's registry view and finds
; the 64-bit regsvr32 in $SYSDIR, without file-system redirection.
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define PRODUCT "MOX Tools"
!define PUBLISHER "Corvanta"
!define DLL "CVTAMOXConShellExtSheet.dll"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MOX Tools"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; The value of the uninstall key that names the PATH entry this installation added.
!define PATH_ENTRY_VALUE "MoxToolsPathEntry"
; The values of the uninstall key that name the keys registration created around its own
; entries (CreatedKeyCount, CreatedKey1...).
!define CREATED_KEY_VALUE "CreatedKey"
!define PROPERTY_SYSTEM_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\PropertySystem"
!define /ifndef FILE_VERSION "${VERSION}.0.0"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) Corvanta"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"
!include "${FILES_NSH}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${SRCDIR}/LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var PathLength
Var PathType
Var PathValue
Var CreatedKeys

; ---------------------------------------------------------------------------------------------
; Shared by the setup and the uninstaller (macros, since their functions must differ by name).

; Deletes FILE; a file another process holds (Explorer keeps the DLL loaded) is moved aside
; under a fresh name in the same folder and deleted at the next restart, so that its own
; name is free at once for a newer version.
!macro DeleteOrMoveAside FILE
  ${If} ${FileExists} "${FILE}"
    ClearErrors
    Delete "${FILE}"
    ${If} ${Errors}
      GetTempFileName $R9 "$INSTDIR"
      Delete $R9
      ClearErrors
      Rename "${FILE}" $R9
      ${If} ${Errors}
        Delete /REBOOTOK "${FILE}"
      ${Else}
        Delete /REBOOTOK $R9
      ${EndIf}
      DetailPrint "${FILE} is in use; it is removed when Windows restarts."
    ${EndIf}
  ${EndIf}
!macroend

; Reads the system PATH's length in characters (with its terminating null) into $PathLength
; and its type into $PathType; both 0 when there is none, and $PathLength -1 when it cannot be
; read. ReadRegStr would cut a long PATH short without saying so, and writing that back would
; lose the rest.
!macro ReadPathSize
  System::Call 'advapi32::RegGetValueW(p -2147483646, w "${ENVIRONMENT_KEY}", w "Path", \
      i 0x1000ffff, *i .r8, p 0, *i .r9) i .r7'
  ${If} $7 = 0
    IntOp $PathLength $9 / 2
    StrCpy $PathType $8
  ${ElseIf} $7 = 2
    StrCpy $PathLength 0
    StrCpy $PathType 0
  ${Else}
    StrCpy $PathLength -1
  ${EndIf}
!macroend

!macro WritePath VALUE
  ; The system PATH is REG_EXPAND_SZ (2); a plain one stays plain.
  ${If} $PathType = 1
    WriteRegStr HKLM "${ENVIRONMENT_KEY}" "Path" "${VALUE}"
  ${Else}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "${VALUE}"
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; $R0: PATH without the entries equal to ENTRY (compared as Windows compares paths,
; ignoring case); every other entry and separator stays as it was. $R1: 1 when one was found.
!macro PathWithout PATH ENTRY
  StrCpy $R0 ""
  StrCpy $R1 0
  StrCpy $R2 ""
  StrCpy $R3 0
  StrCpy $R5 0
  ${Do}
    StrCpy $R4 "${PATH}" 1 $R3
    ${If} $R4 == ";"
    ${OrIf} $R4 == ""
      ${If} $R2 == "${ENTRY}"
        StrCpy $R1 1
      ${Else}
        ${If} $R5 = 1
          StrCpy $R0 "$R0;$R2"
        ${Else}
          StrCpy $R0 "$R2"
          StrCpy $R5 1
        ${EndIf}
      ${EndIf}
      StrCpy $R2 ""
      ${If} $R4 == ""
        ${ExitDo}
      ${EndIf}
    ${Else}
      StrCpy $R2 "$R2$R4"
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
!macroend

; ---------------------------------------------------------------------------------------------
; The setup

; Runs the uninstaller of an installed version (in its own folder, which may differ from
; this one), so that its files, registration and entry go before the new ones come.
Function RemoveInstalledVersion
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\${UNINSTALLER}"
    Return
  ${EndIf}
  DetailPrint "Removing the installed version from $0"
  ClearErrors
  ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    MessageBox MB_ICONSTOP "The installed version in $0 could not be removed (exit code $1)." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
  ; Run with _?= the uninstaller cannot delete itself.
  Delete "$0\${UNINSTALLER}"
  RMDir "$0"
FunctionEnd

; Registration writes its entries below keys it shares with other handlers (the file type's
; shellex keys, the property system's handler list), and its removal leaves those keys in
; place. The ones missing before registration are this installation's: the uninstaller
; removes them again while they are empty.
!macro RecordKeyIfMissing ROOT PATH
  ClearErrors
  EnumRegKey $R8 ${ROOT} "${PATH}" 0
  ${If} ${Errors}
    IntOp $CreatedKeys $CreatedKeys + 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "${CREATED_KEY_VALUE}$CreatedKeys" "${ROOT}:${PATH}"
  ${EndIf}
!macroend

Function RecordKeysRegistrationCreates
  StrCpy $CreatedKeys 0
  ReadRegStr $R7 HKCR ".mox" ""
  ${If} $R7 == ""
    StrCpy $R7 ".mox"
  ${EndIf}
  !insertmacro RecordKeyIfMissing HKCR "$R7"
  !insertmacro RecordKeyIfMissing HKCR "$R7\shellex"
  !insertmacro RecordKeyIfMissing HKCR "$R7\shellex\PropertySheetHandlers"
  !insertmacro RecordKeyIfMissing HKLM "${PROPERTY_SYSTEM_KEY}"
  !insertmacro RecordKeyIfMissing HKLM "${PROPERTY_SYSTEM_KEY}\PropertyHandlers"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${CREATED_KEY_VALUE}Count" $CreatedKeys
FunctionEnd

; The keys recorded by RecordKeysRegistrationCreates, deepest first, each only while it has
; neither subkeys nor values.
!macro RemoveCreatedKeys
  ReadRegDWORD $R0 HKLM "${UNINSTALL_KEY}" "${CREATED_KEY_VALUE}Count"
  ${DoWhile} $R0 > 0
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "${CREATED_KEY_VALUE}$R0"
    StrCpy $R3 $R2 5
    StrCpy $R4 $R2 "" 5
    ${If} $R4 == ""
      ; Nothing recorded under this number.
    ${ElseIf} $R3 == "HKCR:"
      System::Call 'shlwapi::SHDeleteEmptyKeyW(p -2147483648, w R4) i .r9'
    ${ElseIf} $R3 == "HKLM:"
      System::Call 'shlwapi::SHDeleteEmptyKeyW(p -2147483646, w R4) i .r9'
    ${EndIf}
    IntOp $R0 $R0 - 1
  ${Loop}
!macroend

Function RemoveCreatedKeys
  !insertmacro RemoveCreatedKeys
FunctionEnd

Function RegisterExtension
  ClearErrors
  ExecWait '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\${DLL}"' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    DetailPrint "Registering $INSTDIR\${DLL} failed (regsvr32 exit code $0)."
    ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\${DLL}"'
    Call RemoveCreatedKeys
    ; The folder cannot go while it is this process's working folder.
    SetOutPath "$TEMP"
    !insertmacro DeleteOrMoveAside "$INSTDIR\${DLL}"
    Delete "$INSTDIR\MoxSceneProperties.propdesc"
    !insertmacro MoxRemoveTools
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    MessageBox MB_ICONSTOP "The Explorer extension could not be registered (regsvr32 exit code $0); nothing was installed." /SD IDOK
    SetErrorLevel 4
    Abort
  ${EndIf}
FunctionEnd

Function AddPathEntry
  ; A ';' would make the folder two entries of the PATH, and a '%' would be expanded there.
  StrCpy $1 0
  ${Do}
    StrCpy $2 "$INSTDIR" 1 $1
    ${If} $2 == ";"
    ${OrIf} $2 == "%"
      MessageBox MB_ICONEXCLAMATION "$INSTDIR holds a '$2' and cannot be added to the system PATH." /SD IDOK
      DetailPrint "PATH left unchanged: $INSTDIR holds a '$2'."
      Return
    ${EndIf}
    IntOp $1 $1 + 1
  ${LoopUntil} $2 == ""
  !insertmacro ReadPathSize
  StrLen $0 "$INSTDIR"
  ; The new PATH, its separator and its terminating null must fit NSIS's strings.
  IntOp $1 $PathLength + $0
  IntOp $1 $1 + 1
  ${If} $1 > ${NSIS_MAX_STRLEN}
  ${OrIf} $PathLength < 0
    MessageBox MB_ICONEXCLAMATION "The system PATH is too long to be changed safely by this setup (or cannot be read); $INSTDIR was not added to it." /SD IDOK
    DetailPrint "PATH left unchanged: it is too long or cannot be read."
    Return
  ${EndIf}
  ReadRegStr $PathValue HKLM "${ENVIRONMENT_KEY}" "Path"
  !insertmacro PathWithout "$PathValue" "$INSTDIR"
  ${If} $R1 = 1
    DetailPrint "$INSTDIR is already on the PATH."
    Return
  ${EndIf}
  ${If} $PathType = 0
    StrCpy $PathType 2
  ${EndIf}
  ; Appended with its own separator, so that removing ";entry" restores the PATH exactly.
  ${If} $PathValue == ""
    StrCpy $PathValue "$INSTDIR"
  ${Else}
    StrCpy $PathValue "$PathValue;$INSTDIR"
  ${EndIf}
  !insertmacro WritePath "$PathValue"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}" "$INSTDIR"
  DetailPrint "Added $INSTDIR to the system PATH."
FunctionEnd

Section "${PRODUCT} (required)" SecCore
  SectionIn RO
  Call RemoveInstalledVersion
  SetOutPath "$INSTDIR"
  !insertmacro DeleteOrMoveAside "$INSTDIR\${DLL}"
  File "${DLL_FILE}"
  ; Registration registers the property schema that lies beside the DLL.
  File "${SCHEMA_FILE}"
  !insertmacro MoxInstallTools
  File "/oname=README.txt" "${SRCDIR}/README.md"
  File "/oname=LICENSE.txt" "${SRCDIR}/LICENSE"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Call RecordKeysRegistrationCreates
  Call RegisterExtension

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Add the tools to the system PATH" SecPath
  Call AddPathEntry
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCore} "The Explorer extension (the MOX Information page, the Details properties and thumbnails of .mox files) and the command-line tools moxinfo, moxdump and moxconvert."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Lets a command prompt start the tools by their names."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetRegView 64
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "${PRODUCT} is installed for all users: run the setup as an administrator." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
  ; An installation that had added the PATH entry keeps it when it is replaced.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}"
  ${If} $0 != ""
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH=" $1
  ${IfNot} ${Errors}
    ${If} $1 == "1"
      !insertmacro SelectSection ${SecPath}
    ${ElseIf} $1 == "0"
      !insertmacro UnselectSection ${SecPath}
    ${Else}
      MessageBox MB_ICONSTOP "Unknown value of /PATH: $1 (use /PATH=1 or /PATH=0)." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------------------------
; The uninstaller

Function un.onInit
  SetRegView 64
FunctionEnd

; Removes the PATH entry this installation added, and nothing else.
Function un.RemovePathEntry
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}"
  ${If} $0 == ""
    Return
  ${EndIf}
  !insertmacro ReadPathSize
  ${If} $PathLength > ${NSIS_MAX_STRLEN}
  ${OrIf} $PathLength < 0
    MessageBox MB_ICONEXCLAMATION "The system PATH is too long to be changed safely (or cannot be read); remove $0 from it by hand." /SD IDOK
    DetailPrint "PATH left unchanged: it is too long or cannot be read; $0 is still on it."
    Return
  ${EndIf}
  ReadRegStr $PathValue HKLM "${ENVIRONMENT_KEY}" "Path"
  !insertmacro PathWithout "$PathValue" "$0"
  ${If} $R1 = 1
    !insertmacro WritePath "$R0"
    DetailPrint "Removed $0 from the system PATH."
  ${EndIf}
FunctionEnd

Function un.RemoveCreatedKeys
  !insertmacro RemoveCreatedKeys
FunctionEnd

Section "Uninstall"
  ; Only a folder that holds this installation is touched: a copy of the uninstaller run
  ; elsewhere, or run again, changes nothing.
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $2 0
  ${If} $1 == "$INSTDIR"
    StrCpy $2 1
  ${EndIf}
  ${If} $2 = 0
  ${AndIfNot} ${FileExists} "$INSTDIR\${DLL}"
    DetailPrint "${PRODUCT} is not installed in $INSTDIR; nothing to remove."
    Return
  ${EndIf}

  ${If} ${FileExists} "$INSTDIR\${DLL}"
    ClearErrors
    ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\${DLL}"' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      DetailPrint "Unregistering $INSTDIR\${DLL} failed (regsvr32 exit code $0)."
      SetErrorLevel 5
    ${EndIf}
  ${EndIf}
  ${If} $2 = 1
    Call un.RemoveCreatedKeys
    Call un.RemovePathEntry
  ${EndIf}

  !insertmacro DeleteOrMoveAside "$INSTDIR\${DLL}"
  Delete "$INSTDIR\MoxSceneProperties.propdesc"
  !insertmacro MoxRemoveTools
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
  ${If} $2 = 1
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
  ${If} ${RebootFlag}
    MessageBox MB_ICONINFORMATION "A file in use is removed when Windows restarts." /SD IDOK
  ${EndIf}
SectionEnd
