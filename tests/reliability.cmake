# Reliability: hostile settings stores, failing disks, killed writers, long runs, the largest
# size. Tests that mount (tmpfs, read-only binds) do it in a private mount namespace of their
# own and skip those cases where the system refuses.
add_library(quendrix_reliability_support STATIC
    reliability/capture_checks.h reliability/capture_checks.cpp)
target_link_libraries(quendrix_reliability_support PUBLIC quendrix_test_support)
target_include_directories(quendrix_reliability_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(NOT WIN32)
    # Mount namespaces; the tests that use them run on X11 only.
    target_sources(quendrix_reliability_support PRIVATE
        reliability/scoped_mount.h reliability/scoped_mount.cpp)
    # Damaged settings files: on Windows the store is the registry.
    quendrix_add_test(tst_bad_settings offscreen reliability/tst_bad_settings.cpp)
    target_link_libraries(tst_bad_settings PRIVATE quendrix_reliability_support)
endif()

quendrix_add_test(tst_capture_failures xcb reliability/tst_capture_failures.cpp)
target_link_libraries(tst_capture_failures PRIVATE quendrix_reliability_support)

# Runs itself as the child that is killed while it writes.
quendrix_add_test(tst_capture_killed offscreen reliability/tst_capture_killed.cpp)
target_link_libraries(tst_capture_killed PRIVATE quendrix_reliability_support)

quendrix_add_test(tst_capture_endurance xcb reliability/tst_capture_endurance.cpp)
target_link_libraries(tst_capture_endurance PRIVATE quendrix_reliability_support)

quendrix_add_test(tst_capture_largest xcb reliability/tst_capture_largest.cpp)
target_link_libraries(tst_capture_largest PRIVATE quendrix_reliability_support)
