# The X11 grabber's two transfers, shared memory and the socket; TCP stands in for a remote
# display, where the server can't use the client's memory.
if(TARGET PkgConfig::XCB)
    quendrix_add_test(tst_x11_shared_memory xcb x11/tst_x11_shared_memory.cpp root_background.h
                      root_background.cpp)
    target_include_directories(tst_x11_shared_memory PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(tst_x11_shared_memory PRIVATE PkgConfig::XCB)
    target_compile_definitions(tst_x11_shared_memory PRIVATE
        QUENDRIX_PROGRAM="$<TARGET_FILE:quendrix>")
    add_dependencies(tst_x11_shared_memory quendrix)
    quendrix_test_environment(tst_x11_shared_memory XVFB_SCREEN=1600x900x24
                              "XVFB_ARGS=-listen tcp")
endif()
