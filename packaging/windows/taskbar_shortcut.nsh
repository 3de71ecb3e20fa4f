; QlmTaskbarShortcut LNK: a shortcut to the launcher that carries the launcher's taskbar identity
; (System.AppUserModel.ID), so that the launcher, the game windows its helper brands and a pin of
; this shortcut are one taskbar button. NSIS's CreateShortcut cannot set properties; the shell
; link's IPropertyStore does, reached through the System plugin.

!include LogicLib.nsh
!include Win\COM.nsh
!include Win\Propkey.nsh

; PROPVARIANT for a VT_LPWSTR: the type, three reserved words, the text's address and the rest of
; the 16-byte value.
!define QLM_SYSSTRUCT_PROPVARIANT_LPWSTR (&i2,&i2,&i2,&i2,p,p)

!macro QlmTaskbarShortcut lnk
  CreateShortcut "${lnk}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  Push "${lnk}"
  Call QlmSetShortcutIdentity
!macroend

Function QlmSetShortcutIdentity
  Exch $R0 ; the shortcut
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r0 ""
  ${If} $0 P<> 0
    ${IUnknown::QueryInterface} $0 '("${IID_IPersistFile}",.r1)'
    ${If} $1 P<> 0
      ${IPersistFile::Load} $1 '("$R0",${STGM_READWRITE}).r2'
      ${If} $2 = 0
        ${IUnknown::QueryInterface} $0 '("${IID_IPropertyStore}",.r2)'
        ${If} $2 P<> 0
          System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID})p.r3'
          System::Call '*(&w${NSIS_MAX_STRLEN} "${TASKBAR_ID}")p.r4'
          System::Call '*${QLM_SYSSTRUCT_PROPVARIANT_LPWSTR}(${VT_LPWSTR},0,0,0,r4,0)p.r5'
          ${IPropertyStore::SetValue} $2 '(r3,r5)'
          ${IPropertyStore::Commit} $2 ""
          System::Free $5
          System::Free $4
          System::Free $3
          ${IUnknown::Release} $2 ""
          ${IPersistFile::Save} $1 '("$R0",1)'
        ${EndIf}
      ${EndIf}
      ${IUnknown::Release} $1 ""
    ${EndIf}
    ${IUnknown::Release} $0 ""
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R0
FunctionEnd
