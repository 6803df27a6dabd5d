# Makes the Windows installer of a laid-out folder (cmake -P, with the variables that
# windows_installer.cmake passes, and VERSION, DIST_DIR and OUTPUT; EXTRA_OPTIONS, if any, go to
# makensis before the script). The folder's files are listed for the script at the time it is
# made, so that the uninstaller removes exactly what this version installed, and an upgrade
# removes what the old version had.
foreach(variable MAKENSIS SCRIPT NAME PUBLISHER SUMMARY ICON HELPER VERSION DIST_DIR OUTPUT)
    if(NOT ${variable})
        message(FATAL_ERROR "make_windows_installer.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT EXISTS "${DIST_DIR}/quendrix.exe")
    message(FATAL_ERROR "${DIST_DIR} holds no quendrix.exe: lay it out first (make windows)")
endif()

# A $ starts a variable in the installer's language.
function(nsis_text out text)
    string(REPLACE "$" "$$" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Folder by folder, the top one (".") first, each folder's parents too. File names are relative
# to the laid-out folder, where makensis runs: an absolute Unix path could read as one of File's
# switches (/r, /x).
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST_DIR}" "${DIST_DIR}/*")
set(folders .)
foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    while(NOT folder STREQUAL "")
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)
set(install_lines "")
set(remove_lines "")
foreach(folder IN LISTS folders)
    if(folder STREQUAL ".")
        set(target "$INSTDIR")
        file(GLOB in_folder LIST_DIRECTORIES false RELATIVE "${DIST_DIR}" "${DIST_DIR}/*")
    else()
        string(REPLACE "/" "\\" windows_folder "${folder}")
        nsis_text(windows_folder "${windows_folder}")
        set(target "$INSTDIR\\${windows_folder}")
        file(GLOB in_folder LIST_DIRECTORIES false RELATIVE "${DIST_DIR}" "${DIST_DIR}/${folder}/*")
    endif()
    list(SORT in_folder)
    if(in_folder)
        string(APPEND install_lines "    SetOutPath \"${target}\"\n")
    endif()
    foreach(file IN LISTS in_folder)
        nsis_text(source "${file}")
        string(REPLACE "/" "\\" windows_file "${source}")
        string(APPEND install_lines "    File \"${source}\"\n")
        string(APPEND remove_lines "    Delete \"$INSTDIR\\${windows_file}\"\n")
    endforeach()
endforeach()
# The deepest folders first, so that each is empty when its turn comes.
list(REMOVE_ITEM folders .)
list(REVERSE folders)
foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" windows_folder "${folder}")
    nsis_text(windows_folder "${windows_folder}")
    string(APPEND remove_lines "    RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
get_filename_component(output_name "${OUTPUT}" NAME_WLE)
set(list_file "${output_dir}/${output_name}-files.nsh")
file(WRITE "${list_file}"
    "; The files of ${DIST_DIR}, made by make_windows_installer.cmake.\n"
    "!macro QUENDRIX_INSTALL_FILES\n${install_lines}!macroend\n"
    "!macro QUENDRIX_REMOVE_FILES\n${remove_lines}!macroend\n")

# makensis takes a four-number version for the installer's own version resource.
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+$" three_numbers "${VERSION}")
if(NOT three_numbers)
    message(FATAL_ERROR "VERSION must be three numbers, not ${VERSION}")
endif()
execute_process(
    COMMAND "${MAKENSIS}" -V2 -WX -NOCD ${EXTRA_OPTIONS}
            "-DNAME=${NAME}" "-DPUBLISHER=${PUBLISHER}" "-DSUMMARY=${SUMMARY}"
            "-DVERSION=${VERSION}" "-DFILE_VERSION=${VERSION}.0"
            "-DICON=${ICON}" "-DHELPER=${HELPER}" "-DFILES=${list_file}"
            "-DOUTPUT=${OUTPUT}" "${SCRIPT}"
    WORKING_DIRECTORY "${DIST_DIR}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "makensis failed (${status})")
endif()
file(SIZE "${OUTPUT}" size)
message(STATUS "${OUTPUT}: ${size} bytes")
