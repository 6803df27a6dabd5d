# The install rules and the Debian package, checked from outside: the installed tree, the
# validators of the desktop files, and the installed program on an X display of its own.
if(NOT WIN32)
    add_library(quendrix_install_support STATIC
        install/run_tool.h install/run_tool.cpp
        install/installed_layout.h install/installed_layout.cpp
        install/installed_program.h install/installed_program.cpp)
    target_link_libraries(quendrix_install_support PUBLIC Qt6::Core Qt6::Gui)
    target_include_directories(quendrix_install_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

    foreach(name tst_install tst_package)
        quendrix_add_test(${name} xcb install/${name}.cpp)
        target_link_libraries(${name} PRIVATE quendrix_install_support quendrix_test_support)
        target_compile_definitions(${name} PRIVATE
            QUENDRIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            QUENDRIX_BUILD_DIR="${CMAKE_BINARY_DIR}"
            CMAKE_COMMAND_PATH="${CMAKE_COMMAND}"
            CPACK_COMMAND_PATH="${CMAKE_CPACK_COMMAND}")
        # They install the program as built: building them builds it.
        add_dependencies(${name} quendrix)
    endforeach()
endif()
