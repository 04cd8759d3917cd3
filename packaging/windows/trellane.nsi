; The Windows installer of the Trellane site agent, built by
; scripts/package-windows with makensis:
;   makensis -DVERSION=1.0.0.1 -DBIN_DIR=... -DOUT_FILE=... [-DWITH_STATION_DLL] [-DWITH_TRELLANE_MAIL] trellane.nsi
; It installs into Program Files, starts the agent at every logon by the Run
; key, and never writes or removes the site's own settings, so an upgrade and
; an uninstall leave them as they are.
Unicode true
Target amd64-unicode
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "Trellane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Vududizir ${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An upgrade goes where the installed copy is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Vududizir ${PRODUCT}"
VIAddVersionKey "CompanyName" "Vududizir"
VIAddVersionKey "FileDescription" "${PRODUCT} site agent installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Vududizir"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Trellane"
  SetOutPath "$INSTDIR"
  ; station.exe is the desktop host the Run key starts; station.com the
  ; console host of the same agent, for a prompt or a service wrapper.
  File "${BIN_DIR}/station.exe"
  File "${BIN_DIR}/station.com"
!ifdef WITH_STATION_DLL
  File "${BIN_DIR}/station.dll"
!endif
!ifdef WITH_TRELLANE_MAIL
  File "${BIN_DIR}/trellane-mail.exe"
!endif
  File "/oname=README.md" "${README}"
  ; The agent writes beside itself: its Logs folder, and a new version as
  ; station.new that the host installs. The users who run it at logon may
  ; change the folder's files (S-1-5-32-545: the local Users group).
  CreateDirectory "$INSTDIR\Logs"
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$INSTDIR" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "icacls could not open the folder to users ($0): the agent's self-update needs write access to $INSTDIR"
  ${EndIf}

  ; Started at every logon, working in its own folder (see the host's
  ; --in-own-directory).
  WriteRegStr HKLM "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\station.exe" --in-own-directory'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vududizir ${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vududizir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\station.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\station.exe"
  Delete "$INSTDIR\station.com"
  Delete "$INSTDIR\station.dll"
  Delete "$INSTDIR\station.dll.old"
  Delete "$INSTDIR\station.new"
  Delete "$INSTDIR\station.new.part"
  Delete "$INSTDIR\station.new.rejected"
  Delete "$INSTDIR\trellane-mail.exe"
  Delete "$INSTDIR\README.md"
  RMDir /r "$INSTDIR\Logs"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files a site put there stay.
  RMDir "$INSTDIR"
SectionEnd
