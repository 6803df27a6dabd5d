# The capture's rectangle comes from where the window system really holds the frame.
if(TARGET PkgConfig::XCB)
    quendrix_add_test(tst_true_position xcb window_position/tst_true_position.cpp
                      root_background.h root_background.cpp)
    target_include_directories(tst_true_position PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(tst_true_position PRIVATE PkgConfig::XCB)
endif()
