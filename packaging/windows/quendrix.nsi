; The per-user installer of the Windows program, for NSIS 3. cmake/make_windows_installer.cmake
; runs makensis on it with these defines:
;   NAME, PUBLISHER, SUMMARY   the program's name, its organisation, its one-line description
;   VERSION, FILE_VERSION      0.1.0 and 0.1.0.0
;   ICON                       the program's .ico
;   HELPER                     set_shortcut_app_id.exe
;   FILES                      the .nsh listing the laid-out folder's files
;   OUTPUT                     the installer to write
; No administrator rights: everything goes to the user's own folders and registry.

; 64-bit, like the program: it runs where the program can, and on a 64-bit wine alone.
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS Win10
RequestExecutionLevel user
; The smallest download; a throwaway build (a test's) may choose a faster one.
!ifndef COMPRESSOR
    !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include Sections.nsh
!include "${FILES}"

; Per user, where Windows keeps programs installed without elevation.
!define INSTALL_FOLDER "$LOCALAPPDATA\Programs\${NAME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
; Where the toolkit's settings store keeps the program's settings.
!define SETTINGS_KEY "Software\${PUBLISHER}\${NAME}"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"

Name "${NAME}"
OutFile "${OUTPUT}"
InstallDir "${INSTALL_FOLDER}"
; An upgrade goes where the installed version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quendrix.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SETTINGS_SECTION ${LANG_ENGLISH} "Settings"
LangString SETTINGS_SECTION ${LANG_JAPANESE} "設定"
LangString SETTINGS_HINT ${LANG_ENGLISH} \
    "Also remove the remembered size, position and output folder. Saved pictures stay."
LangString SETTINGS_HINT ${LANG_JAPANESE} \
    "記憶された大きさ・位置・保存先フォルダーも削除します。保存した画像は残ります。"

; The project states no copyright line or licence of its own, so none is made up here.
!pragma warning disable 9100
VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

Section "-${NAME}"
    ; An older version in this folder is removed by its own uninstaller first, settings kept,
    ; so that no file the new version dropped stays behind. Only one that our uninstall entry
    ; names: another program's uninstall.exe in a folder the user picked is never run.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR' $1
    ${EndIf}

    !insertmacro QUENDRIX_INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut starts the program in its folder, with the icon compiled into it.
    SetOutPath "$INSTDIR"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\quendrix.exe" "" "$INSTDIR\quendrix.exe" 0 \
        SW_SHOWNORMAL "" "${SUMMARY}"
    ; The same taskbar identity as the program's own, so that both share one button. A
    ; shortcut without it still works; the log says so.
    InitPluginsDir
    File "/oname=$PLUGINSDIR\set_shortcut_app_id.exe" "${HELPER}"
    ExecWait '"$PLUGINSDIR\set_shortcut_app_id.exe" "${SHORTCUT}"' $1
    ${If} $1 != 0
        DetailPrint "The shortcut's taskbar identity could not be set ($1)."
    ${EndIf}

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quendrix.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the list of installed programs shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $2 $3 $4
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $2
SectionEnd

Section "un.${NAME}" UNINSTALL_PROGRAM
    SectionIn RO
    !insertmacro QUENDRIX_REMOVE_FILES
    Delete "$INSTDIR\uninstall.exe"
    ; Only if empty: files the user put there stay, and so does the folder.
    RMDir "$INSTDIR"
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; Off unless chosen: on the components page, or /REMOVESETTINGS with /S.
Section /o "un.$(SETTINGS_SECTION)" UNINSTALL_SETTINGS
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\${PUBLISHER}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${UNINSTALL_SETTINGS} $(SETTINGS_HINT)
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UNINSTALL_SETTINGS}
    ${EndIf}
FunctionEnd
