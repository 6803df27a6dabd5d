# The frame's keys, copy to clipboard and the saved files' text chunks, on real X windows.
quendrix_add_test(tst_keys xcb tst_keys.cpp)
# A local time zone with an offset that is neither 0 nor whole hours.
quendrix_test_environment(tst_keys "TZ=Asia/Kolkata")
