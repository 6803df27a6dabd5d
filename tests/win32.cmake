# The Windows side, built here with mingw-w64 (scripts/install-deps.sh test installs it with
# wine): the Win32 layer's tests run under wine on an Xvfb of their own, and the Qt glue behind
# Q_OS_WIN gets a syntax-only compile against the Qt headers. Serial: a window of another test
# could land inside a grab, and a wine prefix takes the whole machine for a few seconds.
if(NOT WIN32)
    add_test(NAME win32_layer_wine
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/run_wine_tests.sh
                     ${CMAKE_CURRENT_BINARY_DIR}/win32)
    add_test(NAME win32_qt_glue_syntax
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/check_qt_sources.sh)
    set_tests_properties(win32_layer_wine win32_qt_glue_syntax PROPERTIES
                         RUN_SERIAL TRUE TIMEOUT 600)
endif()
