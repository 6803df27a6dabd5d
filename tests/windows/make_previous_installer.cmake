# The older version that the installer test upgrades from (cmake -P, with the installer's
# variables and WORK_DIR): the laid-out folder as version 0.0.1, with a folder that the
# current version no longer has.
file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${CURRENT_DIST_DIR}/" DESTINATION "${WORK_DIR}/dist")
file(WRITE "${WORK_DIR}/dist/retired/retired.txt" "only in the previous version\n")
set(VERSION 0.0.1)
set(DIST_DIR "${WORK_DIR}/dist")
set(OUTPUT "${WORK_DIR}/quendrix-0.0.1-setup.exe")
# Made for one test run only: the fastest compression will do.
set(EXTRA_OPTIONS -DCOMPRESSOR=zlib)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/make_windows_installer.cmake")
