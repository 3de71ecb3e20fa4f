; The players' setup: installs Quellmar for the current user without administrator rights, with a
; Start menu shortcut that carries the launcher's taskbar identity, an uninstaller and its entry
; under Apps. Built by scripts/dist-windows.sh:
;   makensis -DPRODUCT_H=<generated product.h> -DSTAGE=<files to install> -DICON=<quellmar.ico>
;            -DOUTFILE=<setup> [-DSIGN=<signing command>] setup.nsi
; STAGE holds what the zip holds; ruffle.exe is installed and removed when STAGE has it.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

; Names and version from the build's product.h, the values the launcher itself carries.
!searchparse /file "${PRODUCT_H}" '#define QLM_PRODUCT_NAME "' PRODUCT '"'
!searchparse /file "${PRODUCT_H}" '#define QLM_TASKBAR_ID "' TASKBAR_ID '"'
!searchparse /file "${PRODUCT_H}" '#define QLM_VERSION "' VERSION '"'
!define EXE "${PRODUCT}.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!verbose push
!verbose 4
!echo "Setup of ${PRODUCT} ${VERSION}; the shortcut's System.AppUserModel.ID: ${TASKBAR_ID}"
!verbose pop

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; No default: an empty folder at .onInit means neither /D= nor an earlier install gave one.
InstallDir ""
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "Cài đặt ${PRODUCT}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "OriginalFilename" "${PRODUCT}-Setup.exe"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT}"

!ifdef SIGN
  ; The uninstaller is written into the setup's data while it is compiled: signed there, and the
  ; setup once it is complete.
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinCore.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "$(QlmRunNow)"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Vietnamese"
!include texts_vi.nsh
!include running.nsh
!insertmacro QlmRunningFromInstDir ""
!insertmacro QlmRunningFromInstDir "un."
!include taskbar_shortcut.nsh

Section "$(QlmSectionProgram)" SecProgram
  SectionIn RO
  Call QlmWaitUntilClosed
  SetOutPath "$INSTDIR"
  ; The files of the zip, replaced in place by an upgrade. The uninstaller removes these by name.
  File "${STAGE}/${EXE}"
  File "${STAGE}/quellmar-check.exe"
  File "${STAGE}/WebView2Loader.dll"
  File "${STAGE}/WebView2Loader-LICENSE.txt"
  File "${STAGE}/server.txt"
  File "${STAGE}/HUONG-DAN.txt"
  !if /FileExists "${STAGE}/ruffle.exe"
    File "${STAGE}/ruffle.exe"
  !endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  !insertmacro QlmTaskbarShortcut "$SMPROGRAMS\${PRODUCT}.lnk"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "$(QlmSectionDesktop)" SecDesktop
  !insertmacro QlmTaskbarShortcut "$DESKTOP\${PRODUCT}.lnk"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(QlmDescProgram)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "$(QlmDescDesktop)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetShellVarContext current
  ${If} $INSTDIR == ""
    GetKnownFolderPath $INSTDIR ${FOLDERID_UserProgramFiles}
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
  ${EndIf}
  ; An upgrade keeps the desktop shortcut the player chose before.
  ${If} ${FileExists} "$DESKTOP\${PRODUCT}.lnk"
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; Uninstaller.
Section "un.$(QlmUnSectionProgram)" UnSecProgram
  SectionIn RO
  Call un.QlmWaitUntilClosed
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\quellmar-check.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\server.txt"
  Delete "$INSTDIR\HUONG-DAN.txt"
  !if /FileExists "${STAGE}/ruffle.exe"
    Delete "$INSTDIR\ruffle.exe"
  !endif
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: a file the player put there keeps the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd

; The settings, remembered account and the player's log; the browser's data of the launcher page.
Section /o "un.$(QlmUnSectionSettings)" UnSecSettings
  RMDir /r "$APPDATA\${PRODUCT}"
  RMDir /r "$LOCALAPPDATA\${PRODUCT}\WebView2"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
SectionEnd

; /REMOVESETTINGS on the command line ticks the settings box, for silent removal.
Function un.onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecProgram} "$(QlmUnDescProgram)"
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecSettings} "$(QlmUnDescSettings)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
