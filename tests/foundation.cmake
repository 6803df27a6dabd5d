# Start-up, the frame with its settings and geometry, and the control bar.
quendrix_add_test(tst_setting_value none tst_setting_value.cpp)
quendrix_add_test(tst_frame_geometry none tst_frame_geometry.cpp)
quendrix_add_test(tst_capture_frame offscreen tst_capture_frame.cpp)
quendrix_add_test(tst_control_panel offscreen tst_control_panel.cpp)
quendrix_add_test(tst_frame_window_xcb xcb tst_frame_window_xcb.cpp)
quendrix_test_environment(tst_frame_window_xcb
    "XVFB_SCREEN=2304x800x24"
    "XVFB_SETUP=xrandr --setmonitor A 1280/320x800/200+0+0 screen && xrandr --setmonitor B 1024/256x768/192+1280+0 none")
