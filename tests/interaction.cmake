# Moving and resizing the frame with the mouse.
quendrix_add_test(tst_frame_mouse offscreen tst_frame_mouse.cpp
                  interaction/store_watch.h interaction/store_watch.cpp)

quendrix_add_test(tst_frame_drag xcb tst_frame_drag.cpp
                  interaction/store_watch.h interaction/store_watch.cpp)
