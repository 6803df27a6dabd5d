# The PNG writer: files decoded by Qt and by ImageMagick, checked by pngcheck, their text chunks
# read back, and failing devices.
if(ZLIB_FOUND)
    quendrix_add_test(tst_png_writer none tst_png_writer.cpp)
endif()
