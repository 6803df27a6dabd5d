# Reliability: hostile settings stores, failing disks, killed writers, long runs, the largest
# size. Tests that mount (tmpfs, read-only binds) do it in a private mount namespace of their
# own and skip those cases where the system refuses.
set(reliability_support
    ${CMAKE_CURRENT_LIST_DIR}/reliability/scoped_mount.h
    ${CMAKE_CURRENT_LIST_DIR}/reliability/scoped_mount.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reliability/capture_checks.h
    ${CMAKE_CURRENT_LIST_DIR}/reliability/capture_checks.cpp)

quendrix_add_test(tst_bad_settings offscreen reliability/tst_bad_settings.cpp)
target_link_libraries(tst_bad_settings PRIVATE quendrix_test_support)
target_include_directories(tst_bad_settings PRIVATE ${CMAKE_CURRENT_LIST_DIR})

quendrix_add_test(tst_capture_failures xcb reliability/tst_capture_failures.cpp
                  ${reliability_support})
target_link_libraries(tst_capture_failures PRIVATE quendrix_test_support)
target_include_directories(tst_capture_failures PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Runs itself as the child that is killed while it writes.
quendrix_add_test(tst_capture_killed offscreen reliability/tst_capture_killed.cpp
                  ${reliability_support})
target_link_libraries(tst_capture_killed PRIVATE quendrix_test_support)
target_include_directories(tst_capture_killed PRIVATE ${CMAKE_CURRENT_LIST_DIR})

quendrix_add_test(tst_capture_endurance xcb reliability/tst_capture_endurance.cpp
                  ${reliability_support})
target_link_libraries(tst_capture_endurance PRIVATE quendrix_test_support)
target_include_directories(tst_capture_endurance PRIVATE ${CMAKE_CURRENT_LIST_DIR})

quendrix_add_test(tst_capture_largest xcb reliability/tst_capture_largest.cpp
                  ${reliability_support})
target_link_libraries(tst_capture_largest PRIVATE quendrix_test_support)
target_include_directories(tst_capture_largest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
