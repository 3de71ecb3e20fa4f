; Finds the launcher, its branding helper (the same Quellmar.exe) and the game player started from
; the install folder, and asks the player to close them: Windows refuses to replace or remove a
; running program's file (Wine allows it, which would leave a mixed install), and a game in
; progress is never ended by the setup. A silent run cannot ask and stops with exit code 2.

!include LogicLib.nsh

!define QLM_PROCESS_QUERY_LIMITED_INFORMATION 0x1000
; Room for 4096 process ids.
!define QLM_PROCESS_LIST_BYTES 16384

; QlmRunningFromInstDir: $0 = the number of processes whose program is one of the folder's.
!macro QlmRunningFromInstDir un
Function ${un}QlmRunningFromInstDir
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $0 0
  System::Alloc ${QLM_PROCESS_LIST_BYTES}
  Pop $1
  System::Call 'kernel32::K32EnumProcesses(p r1, i ${QLM_PROCESS_LIST_BYTES}, *i .r2)i.r3'
  ${If} $3 <> 0
    IntOp $2 $2 / 4
    StrCpy $3 0
    ${While} $3 < $2
      IntOp $4 $3 * 4
      IntPtrOp $4 $1 + $4
      IntOp $3 $3 + 1
      System::Call '*$4(i.r4)'
      System::Call 'kernel32::OpenProcess(i ${QLM_PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i r4)p.r5'
      ${If} $5 P<> 0
        StrCpy $6 ${NSIS_MAX_STRLEN}
        System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w.r4, *i r6)i.r6'
        System::Call 'kernel32::CloseHandle(p r5)'
        ; StrCmp compares without letter case, as Windows compares paths.
        ${If} $6 <> 0
          ${If} $4 == "$INSTDIR\${EXE}"
          ${OrIf} $4 == "$INSTDIR\ruffle.exe"
            IntOp $0 $0 + 1
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndWhile}
  ${EndIf}
  System::Free $1
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; Returns once nothing of the folder runs; otherwise asks until it does, or stops on Cancel.
Function ${un}QlmWaitUntilClosed
  ${Do}
    Call ${un}QlmRunningFromInstDir
    ${IfThen} $0 = 0 ${|} ${Break} ${|}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(QlmStillRunning)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Abort "$(QlmStopped)"
    retry:
  ${Loop}
FunctionEnd
!macroend
