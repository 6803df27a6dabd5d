# Windows only, under wine (tests/windows/run_suite.sh): the real frame on Qt's windows platform,
# and the deployed program in build-windows/dist driven from outside as a user would.
if(NOT WIN32)
    return()
endif()
add_library(quendrix_win32_test_support STATIC
    windows/win32_test_support.h windows/win32_test_support.cpp)
target_link_libraries(quendrix_win32_test_support PUBLIC Qt6::Gui user32 gdi32 advapi32 psapi)
target_compile_definitions(quendrix_win32_test_support PUBLIC UNICODE _UNICODE)
target_include_directories(quendrix_win32_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

quendrix_add_test(tst_windows_frame windows windows/tst_windows_frame.cpp)
target_link_libraries(tst_windows_frame PRIVATE quendrix_win32_test_support)

# Runs the folder that make windows lays out (it must be there; make windows-test makes it).
quendrix_add_test(tst_windows_program windows windows/tst_windows_program.cpp)
target_link_libraries(tst_windows_program PRIVATE quendrix_win32_test_support)
target_compile_definitions(tst_windows_program PRIVATE
    QUENDRIX_DIST_DIR="Z:${CMAKE_BINARY_DIR}/dist")

# The icon the desktop shows for the frame, read on the X11 side (a host program: it runs
# without the emulator, in the same prefix and display).
add_test(NAME windows_program_icon
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_window_icon.py ${CMAKE_BINARY_DIR}/dist)
set_tests_properties(windows_program_icon PROPERTIES RESOURCE_LOCK wine_registry)
