# Wayland desktops: the portal's picture, and captures through the desktop portal on a real
# headless sway session with XWayland (wayland/run_with_sway.sh starts and stops it).
if(TARGET Qt6::DBus AND TARGET PkgConfig::XCB)
    quendrix_add_test(tst_portal_picture none wayland/tst_portal_picture.cpp)
    target_include_directories(tst_portal_picture PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

    add_library(quendrix_sway_support STATIC wayland/sway_session.h wayland/sway_session.cpp)
    target_link_libraries(quendrix_sway_support PUBLIC Qt6::Core Qt6::Test)
    qt_add_executable(wayland_pattern_window wayland/wayland_pattern_window.cpp)
    target_link_libraries(wayland_pattern_window PRIVATE quendrix_test_support)
    target_include_directories(wayland_pattern_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    qt_add_executable(fake_portal wayland/fake_portal.cpp)
    target_link_libraries(fake_portal PRIVATE Qt6::Core Qt6::DBus)

    # quendrix_wayland_test(<name> <source> <environment...>): the program on XWayland in a
    # session of its own. The wlr portal always writes the same /tmp file: one such test at a
    # time.
    function(quendrix_wayland_test name source)
        qt_add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE quendrix_core quendrix_test_support
                              quendrix_sway_support Qt6::Test)
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        add_dependencies(${name} wayland_pattern_window fake_portal)
        add_test(NAME ${name}
                 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland/run_with_sway.sh $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;${ARGN}"
                             RESOURCE_LOCK wayland_portal_file TIMEOUT 120)
    endfunction()

    quendrix_wayland_test(tst_wayland_capture wayland/tst_wayland_capture.cpp QUENDRIX_TEST_SCALE=1)
    foreach(scale IN ITEMS 2 1.5)
        string(REPLACE "." "_" suffix ${scale})
        add_test(NAME tst_wayland_capture_scale_${suffix}
                 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland/run_with_sway.sh
                         $<TARGET_FILE:tst_wayland_capture>)
        set_tests_properties(tst_wayland_capture_scale_${suffix} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;SWAY_SCALE=${scale};QUENDRIX_TEST_SCALE=${scale}"
            RESOURCE_LOCK wayland_portal_file TIMEOUT 120)
    endforeach()
endif()

# A bus without any portal; each case starts its own stand-in.
if(TARGET Qt6::DBus AND TARGET PkgConfig::XCB)
    quendrix_wayland_test(tst_wayland_portal_failures wayland/tst_wayland_portal_failures.cpp
                          SWAY_PORTAL=none)
endif()

# The program as a native Wayland client, which never learns where its window is.
if(TARGET tst_no_grabber AND TARGET Qt6::DBus AND TARGET PkgConfig::XCB)
    # Qt's Wayland platform plugin leaves memory behind at exit and is unloaded before the leak
    # report, so no suppression can name it: leaks are not counted here (inert outside the
    # sanitizer build). The same test on offscreen, and the other Wayland tests on xcb, keep
    # the leak check.
    add_test(NAME tst_no_grabber_wayland
             COMMAND env "ASAN_OPTIONS=detect_leaks=0"
                     ${CMAKE_CURRENT_SOURCE_DIR}/wayland/run_with_sway.sh
                     $<TARGET_FILE:tst_no_grabber>)
    set_tests_properties(tst_no_grabber_wayland PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=wayland;SWAY_PORTAL=none" TIMEOUT 120)
endif()
