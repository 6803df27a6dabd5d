# The control bar's shape, its notification text, and the bar on real X windows.
quendrix_add_test(tst_bar_shape none tst_bar_shape.cpp)
quendrix_add_test(tst_notification_text offscreen tst_notification_text.cpp)
if(TARGET PkgConfig::XCB)
    # Once on a usual screen and once on the smallest one the bar is made for.
    quendrix_add_test(tst_bar_xcb xcb tst_bar_xcb.cpp)
    target_link_libraries(tst_bar_xcb PRIVATE PkgConfig::XCB)
    quendrix_test_environment(tst_bar_xcb XVFB_SCREEN=1920x1080x24)
    add_test(NAME tst_bar_xcb_smallest_screen
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_with_xvfb.sh $<TARGET_FILE:tst_bar_xcb>)
    set_tests_properties(tst_bar_xcb_smallest_screen PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    quendrix_test_environment(tst_bar_xcb_smallest_screen XVFB_SCREEN=800x600x24)
endif()
