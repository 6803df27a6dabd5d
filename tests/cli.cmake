# The command-line capture, run from outside as a user runs it, on one wide screen split into
# two monitors of different sizes.
if(TARGET PkgConfig::XCB)
    quendrix_add_test(tst_command_line xcb cli/tst_command_line.cpp root_background.h
                      root_background.cpp)
    target_include_directories(tst_command_line PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(tst_command_line PRIVATE PkgConfig::XCB)
    target_compile_definitions(tst_command_line PRIVATE
        QUENDRIX_PROGRAM="$<TARGET_FILE:quendrix>" QUENDRIX_VERSION="${PROJECT_VERSION}")
    add_dependencies(tst_command_line quendrix)
    quendrix_test_environment(tst_command_line
        XVFB_SCREEN=2304x800x24
        "XVFB_SETUP=xrandr --setmonitor A 1280/320x800/200+0+0 screen && xrandr --setmonitor B 1024/256x768/192+1280+0 none")
endif()
