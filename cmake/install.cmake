# Install rules and packages. Linux: `cmake --install` lays out an FHS tree and `cpack -G DEB`
# makes a Debian package of it. Windows: a folder that runs as it is, and `cpack -G ZIP` of it.
set(QUENDRIX_APP_ID io.github.morvessa.Quendrix)
# The names the program gives itself in app_constants.h (APP_NAME, APP_ORGANIZATION,
# APP_USER_MODEL_ID), for the files around it; the Windows tests compare the two.
set(QUENDRIX_NAME Quendrix)
set(QUENDRIX_ORGANIZATION Morvessa)
set(QUENDRIX_APP_USER_MODEL_ID Morvessa.Quendrix)
set(QUENDRIX_SUMMARY "Save a screen region of exactly known pixel size")

if(WIN32)
    # An absolute icon path: resource compilers differ in what a relative one is relative to.
    set(QUENDRIX_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/assets/Morvessa.ico)
    set(QUENDRIX_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/quendrix.manifest)
    # Version resources and manifests take four numbers.
    set(QUENDRIX_FILE_VERSION
        ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    string(REPLACE . , QUENDRIX_FILE_VERSION_COMMAS ${QUENDRIX_FILE_VERSION})
    configure_file(packaging/windows/quendrix.manifest.in ${QUENDRIX_MANIFEST_FILE} @ONLY)
    # The same resources for the console twin, under its own file name.
    foreach(_program quendrix quendrix_console)
        get_target_property(_suffix ${_program} SUFFIX)
        if(NOT _suffix)
            set(_suffix .exe)
        endif()
        set(QUENDRIX_ORIGINAL_FILENAME quendrix${_suffix})
        set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${_program}.rc)
        configure_file(packaging/windows/quendrix.rc.in ${_rc} @ONLY)
        target_sources(${_program} PRIVATE ${_rc})
        set_source_files_properties(${_rc} PROPERTIES
            OBJECT_DEPENDS "${QUENDRIX_MANIFEST_FILE};${QUENDRIX_ICON_FILE}")
        if(MSVC)
            # The manifest is the resource script's; the linker must not add one of its own.
            target_link_options(${_program} PRIVATE /MANIFEST:NO)
        endif()
    endforeach()

    # resource_path looks for assets/ beside the executable.
    install(TARGETS quendrix quendrix_console RUNTIME DESTINATION .)
    install(FILES assets/Morvessa.ico DESTINATION assets)
    # With Windows line ends, for every Notepad.
    configure_file(packaging/windows/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
    # Qt's own Japanese texts, which install_toolkit_translations looks for in translations/
    # beside the executable. A Qt cross-built from Debian's source has none: the build machine's
    # Debian translations (qt6-translations-l10n, the same Qt version) serve instead.
    set(_qtbase_ja)
    foreach(_folder ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations)
        if(NOT _qtbase_ja AND EXISTS ${_folder}/qtbase_ja.qm)
            set(_qtbase_ja ${_folder}/qtbase_ja.qm)
        endif()
    endforeach()
    if(_qtbase_ja)
        install(FILES ${_qtbase_ja} DESTINATION translations)
    else()
        message(WARNING "qtbase_ja.qm not found (Debian: qt6-translations-l10n): the dialogs "
                        "Qt draws itself will be in English")
    endif()

    # windeployqt copies Qt's DLLs and the platform plugin beside the program. Qt 6.4 may not
    # export it as a target; it then sits in Qt's bin folder.
    if(TARGET Qt6::windeployqt)
        set(_windeployqt $<TARGET_FILE:Qt6::windeployqt>)
    else()
        find_program(WINDEPLOYQT_EXECUTABLE windeployqt
                     HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
        set(_windeployqt ${WINDEPLOYQT_EXECUTABLE})
    endif()
    if(_windeployqt)
        set(_deploy_options --no-translations)
        if(MSVC)
            # The Visual C++ runtime comes from InstallRequiredSystemLibraries below instead of
            # windeployqt's redistributable installer.
            list(APPEND _deploy_options --no-compiler-runtime)
            set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
            include(InstallRequiredSystemLibraries)
        endif()
        install(CODE "
            set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
            execute_process(
                COMMAND \"${_windeployqt}\" ${_deploy_options}
                        --dir \"\${_dir}\" \"\${_dir}/$<TARGET_FILE_NAME:quendrix>\"
                COMMAND_ERROR_IS_FATAL ANY)")
    elseif(MINGW)
        include(${CMAKE_CURRENT_LIST_DIR}/windows_deploy.cmake)
    else()
        message(WARNING "windeployqt not found: the installed folder will lack Qt's DLLs")
    endif()

    include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    # Fixed names rather than GNUInstallDirs: resource_path finds the data only in
    # <prefix>/share/quendrix beside <prefix>/bin.
    install(TARGETS quendrix RUNTIME DESTINATION bin)
    # No $ORIGIN/../lib search path: Qt comes from the system (or, for a Qt of its own prefix,
    # from the directory it was linked from).
    set_target_properties(quendrix PROPERTIES INSTALL_RPATH "" INSTALL_RPATH_USE_LINK_PATH ON)
    # The windowed part, which the program looks for in <prefix>/lib/quendrix.
    if(TARGET quendrix_window)
        install(TARGETS quendrix_window LIBRARY DESTINATION lib/quendrix)
        set_target_properties(quendrix_window PROPERTIES INSTALL_RPATH ""
                              INSTALL_RPATH_USE_LINK_PATH ON)
    endif()
    install(FILES assets/Morvessa.ico DESTINATION share/quendrix/assets)
    set(staged_entry ${CMAKE_CURRENT_BINARY_DIR}/install/${QUENDRIX_APP_ID}.desktop)
    install(CODE "
        set(DESKTOP_ENTRY_SOURCE [[${CMAKE_CURRENT_SOURCE_DIR}/packaging/linux/${QUENDRIX_APP_ID}.desktop]])
        set(DESKTOP_ENTRY_STAGED [[${staged_entry}]])
        include([[${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake]])")
    install(FILES ${staged_entry} DESTINATION share/applications)
    install(FILES packaging/linux/${QUENDRIX_APP_ID}.metainfo.xml DESTINATION share/metainfo)
    install(DIRECTORY assets/icons/hicolor DESTINATION share/icons)

    set(CPACK_GENERATOR DEB)
endif()

# cpack installs what is built and builds nothing: `make package` builds first, and a test that
# packages the build must not start a build of the tree while other tests run from it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME quendrix)
set(CPACK_PACKAGE_VENDOR ${QUENDRIX_ORGANIZATION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${QUENDRIX_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION
    "A frameless, always-on-top frame with a 3-pixel red border whose interior is exactly
the capture size. Enter saves the pixels inside the border as a time-stamped PNG file.")
set(CPACK_PACKAGE_CONTACT "Morvessa <quendrix@morvessa.invalid>")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the program links come from dpkg-shlibdeps; the xcb platform plugin is loaded at
# run time, so no linker record names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The bar's texts are Japanese, and so are those of the dialogs Qt draws itself with Qt's own
# translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
