; The Windows installer: brindlewick.exe, its two pictures and its notices in
; one folder (the game reads the pictures from its working directory), a
; Start-menu shortcut that starts in that folder, and an entry in the system's
; list of programs. Silent with /S; /D=C:\path (last, unquoted) chooses the
; folder; an upgrade goes into the folder of the game it replaces.
;
;   makensis -DVERSION=1.2.3 "-DPUBLISHER=Someone" -DHOMEPAGE=https://... -DEXE=brindlewick.exe -DASSETS=assets
;            -DNOTICES=notices.txt -DOUTFILE=setup.exe brindlewick.nsi

Target amd64-unicode
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brindlewick"

Name "Brindlewick"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brindlewick"
; An upgrade goes where the game already is, even when /D= put it elsewhere
; (a new /D= still wins).
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; The installed files' times are the install's, not the build's: the
; installer is then the same at every build.
SetDateSave off
BrandingText "Brindlewick ${VERSION}"
ManifestDPIAware true

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Brindlewick"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Brindlewick ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ASSETS}/icons/brindlewick.ico"
!define MUI_UNICON "${ASSETS}/icons/brindlewick.ico"
!define MUI_ABORTWARNING
; No "start the game" box: the installer runs elevated, and a game started
; from it would be too, with the administrator's files and rights. Starting
; it as the player needs the shell's help, which the installer cannot count
; on (another account may have given the rights), so the page says where it is.
!define MUI_FINISHPAGE_TEXT "Brindlewick is installed. Start it from the Start menu."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Direct3D 9 comes with Windows, D3DX 9 does not, and the game cannot start
; without it. Its runtime is Microsoft's to give out, so it is named, not bundled.
Function .onInit
    ${IfNot} ${FileExists} "$SYSDIR\d3dx9_34.dll"
        MessageBox MB_YESNO|MB_ICONEXCLAMATION \
            "Brindlewick needs d3dx9_34.dll, which Windows does not include.$\r$\n$\r$\n\
Install the DirectX End-User Runtime (June 2010) from Microsoft's Download Center, \
then start Brindlewick.$\r$\n$\r$\nInstall Brindlewick now anyway?" \
            /SD IDYES IDYES +2
        Abort
    ${EndIf}
FunctionEnd

Section
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=brindlewick.exe" "${EXE}"
    File "/oname=background.jpg" "${ASSETS}/background.jpg"
    File "/oname=lamp.png" "${ASSETS}/lamp.png"
    File "/oname=brindlewick.ico" "${ASSETS}/icons/brindlewick.ico"
    File "/oname=NOTICES.txt" "${NOTICES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The output path above is the shortcut's working folder.
    CreateShortcut "$SMPROGRAMS\Brindlewick.lnk" "$INSTDIR\brindlewick.exe" "" "$INSTDIR\brindlewick.ico"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ; Written afresh, so an upgrade leaves no value of the old entry behind.
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brindlewick"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brindlewick.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Brindlewick.lnk"
    Delete "$INSTDIR\brindlewick.exe"
    Delete "$INSTDIR\background.jpg"
    Delete "$INSTDIR\lamp.png"
    Delete "$INSTDIR\brindlewick.ico"
    Delete "$INSTDIR\NOTICES.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: files the player put there stay.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
