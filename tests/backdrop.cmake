# The desktop's picture in the frame's interior where no compositor blends it.
quendrix_add_test(tst_desktop_backdrop offscreen tst_desktop_backdrop.cpp)

if(TARGET PkgConfig::XCB)
    quendrix_add_test(tst_frame_backdrop_xcb xcb tst_frame_backdrop_xcb.cpp
                      root_background.h root_background.cpp
                      interaction/store_watch.h interaction/store_watch.cpp)
    target_link_libraries(tst_frame_backdrop_xcb PRIVATE PkgConfig::XCB)
    quendrix_test_environment(tst_frame_backdrop_xcb XVFB_SCREEN=1920x1080x24)
endif()
