# The per-user installer (`cmake --build <dir> --target windows_installer`, or make
# windows-installer): NSIS's makensis over the folder that `cmake --install` laid out in
# QUENDRIX_DIST_DIR. Included from install.cmake on Windows.
set(QUENDRIX_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE PATH
    "The installed folder that the installer is made of")
set(QUENDRIX_INSTALLER ${CMAKE_BINARY_DIR}/quendrix-${PROJECT_VERSION}-setup.exe)
find_program(MAKENSIS_EXECUTABLE makensis)

# The installer's helper that gives the Start-menu shortcut the program's taskbar identity. It
# runs from the installer's temporary folder, where no DLLs lie, and shows no console.
add_executable(set_shortcut_app_id WIN32 packaging/windows/set_shortcut_app_id.cpp)
target_link_libraries(set_shortcut_app_id PRIVATE quendrix_win32_shortcut quendrix_constants)
set_target_properties(set_shortcut_app_id PROPERTIES AUTOMOC OFF AUTOUIC OFF)
if(MINGW)
    target_compile_options(set_shortcut_app_id PRIVATE -municode)
    target_link_options(set_shortcut_app_id PRIVATE -municode -static -s)
elseif(MSVC)
    target_link_options(set_shortcut_app_id PRIVATE /ENTRY:wmainCRTStartup)
    # The static runtime, in the library it links as well: runtimes must not be mixed.
    set_target_properties(set_shortcut_app_id quendrix_win32_shortcut PROPERTIES
        MSVC_RUNTIME_LIBRARY MultiThreaded)
endif()

# Everything the installer says about the program, for make_windows_installer.cmake.
set(QUENDRIX_INSTALLER_ARGUMENTS
    -DMAKENSIS=${MAKENSIS_EXECUTABLE}
    -DSCRIPT=${CMAKE_SOURCE_DIR}/packaging/windows/quendrix.nsi
    -DNAME=${QUENDRIX_NAME}
    -DPUBLISHER=${QUENDRIX_ORGANIZATION}
    -DSUMMARY=${QUENDRIX_SUMMARY}
    -DICON=${CMAKE_SOURCE_DIR}/assets/Morvessa.ico
    -DHELPER=$<TARGET_FILE:set_shortcut_app_id>)

if(MAKENSIS_EXECUTABLE)
    add_custom_target(windows_installer
        COMMAND ${CMAKE_COMMAND} ${QUENDRIX_INSTALLER_ARGUMENTS}
                -DVERSION=${PROJECT_VERSION}
                -DDIST_DIR=${QUENDRIX_DIST_DIR}
                -DOUTPUT=${QUENDRIX_INSTALLER}
                -P ${CMAKE_CURRENT_LIST_DIR}/make_windows_installer.cmake
        DEPENDS set_shortcut_app_id
        COMMENT "Making ${QUENDRIX_INSTALLER}"
        VERBATIM)
else()
    add_custom_target(windows_installer
        COMMAND ${CMAKE_COMMAND} -E echo "makensis (NSIS) is missing: install it, then configure again"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()
