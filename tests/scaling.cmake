# One test program, run once per way a desktop announces a scale factor.
quendrix_add_test(tst_scaling_xft_dpi_192 xcb tst_scaling.cpp)
target_link_libraries(tst_scaling_xft_dpi_192 PRIVATE PkgConfig::XCB)
quendrix_test_environment(tst_scaling_xft_dpi_192
    "XVFB_SETUP=echo 'Xft.dpi: 192' | xrdb -merge" QUENDRIX_TEST_XFT_DPI=192)

set(scaling_variants
    "xft_dpi_144^XVFB_SETUP=echo 'Xft.dpi: 144' | xrdb -merge^QUENDRIX_TEST_XFT_DPI=144"
    "screen_factors_2^QT_SCREEN_SCALE_FACTORS=2"
    "scale_factor_1_5^QT_SCALE_FACTOR=1.5")
foreach(variant IN LISTS scaling_variants)
    string(REPLACE "^" ";" parts "${variant}")
    list(POP_FRONT parts suffix)
    add_test(NAME tst_scaling_${suffix}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run_with_xvfb.sh
                     $<TARGET_FILE:tst_scaling_xft_dpi_192>)
    set_tests_properties(tst_scaling_${suffix} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    quendrix_test_environment(tst_scaling_${suffix} ${parts})
endforeach()

quendrix_add_test(tst_platform_choice none tst_platform_choice.cpp)

quendrix_add_test(tst_no_grabber offscreen tst_no_grabber.cpp)
