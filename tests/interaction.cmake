# Moving and resizing the frame with the mouse. The store checks watch the settings file, which
# Windows doesn't have (the registry): there the Windows tests check the store instead.
if(NOT WIN32)
    quendrix_add_test(tst_frame_mouse offscreen tst_frame_mouse.cpp
                      interaction/store_watch.h interaction/store_watch.cpp)
endif()

quendrix_add_test(tst_frame_drag xcb tst_frame_drag.cpp
                  interaction/store_watch.h interaction/store_watch.cpp)
