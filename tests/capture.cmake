# Capture to file: names, claiming and failures; the whole capture on a real X screen.
quendrix_add_test(tst_capture_file none tst_capture_file.cpp)

if(TARGET PkgConfig::XCB)
    set(capture_xcb_sources tst_capture_xcb.cpp root_background.h root_background.cpp)

    quendrix_add_test(tst_capture_xcb xcb ${capture_xcb_sources})
    target_link_libraries(tst_capture_xcb PRIVATE quendrix_test_support PkgConfig::XCB)
    quendrix_test_environment(tst_capture_xcb XVFB_SCREEN=1920x1080x24)

    # One wide screen split into two monitors of different sizes, with a gap below the smaller.
    quendrix_add_test(tst_capture_xcb_two_monitors xcb ${capture_xcb_sources})
    target_link_libraries(tst_capture_xcb_two_monitors PRIVATE quendrix_test_support
                          PkgConfig::XCB)
    quendrix_test_environment(tst_capture_xcb_two_monitors
        XVFB_SCREEN=2304x800x24
        "XVFB_SETUP=xrandr --setmonitor A 1280/320x800/200+0+0 screen && xrandr --setmonitor B 1024/256x768/192+1280+0 none"
        QUENDRIX_TEST_MONITORS=2)
endif()
