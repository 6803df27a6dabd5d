# Start-up, the frame with its settings and geometry, and the control bar.
quendrix_add_test(tst_setting_value none tst_setting_value.cpp)
quendrix_add_test(tst_frame_geometry none tst_frame_geometry.cpp)
quendrix_add_test(tst_capture_frame offscreen tst_capture_frame.cpp)
target_link_libraries(tst_capture_frame PRIVATE quendrix_test_support)
