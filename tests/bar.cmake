# The control bar's shape, its notification text, and the bar on real X windows.
quendrix_add_test(tst_bar_shape none tst_bar_shape.cpp)
