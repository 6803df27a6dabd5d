# Moving and resizing the frame with the mouse.
quendrix_add_test(tst_frame_mouse offscreen tst_frame_mouse.cpp)
target_link_libraries(tst_frame_mouse PRIVATE quendrix_test_support)
