# The desktop's picture in the frame's interior where no compositor blends it.
quendrix_add_test(tst_desktop_backdrop offscreen tst_desktop_backdrop.cpp)
