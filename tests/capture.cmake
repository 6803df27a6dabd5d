# Capture to file: names, claiming and failures; the whole capture on a real X screen.
quendrix_add_test(tst_capture_file none tst_capture_file.cpp)
