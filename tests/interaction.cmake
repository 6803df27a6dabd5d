# Moving and resizing the frame with the mouse.
quendrix_add_test(tst_frame_mouse offscreen tst_frame_mouse.cpp
                  interaction/store_watch.h interaction/store_watch.cpp)
target_link_libraries(tst_frame_mouse PRIVATE quendrix_test_support)

quendrix_add_test(tst_frame_drag xcb tst_frame_drag.cpp
                  interaction/store_watch.h interaction/store_watch.cpp)
target_link_libraries(tst_frame_drag PRIVATE quendrix_test_support)
