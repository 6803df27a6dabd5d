# The Windows folder where no windeployqt is at hand (a Qt cross-built for mingw-w64 has none):
# the DLLs and plugins the program loads, by name, stripped like the program itself.
# Included from install.cmake.
set(_deploy_files)
foreach(_qt_target Qt6::Core Qt6::Gui Qt6::Widgets)
    list(APPEND _deploy_files "$<TARGET_FILE:${_qt_target}>")
endforeach()
install(FILES ${_deploy_files} DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
# Without the style plugin the bar would fall back to the old Windows style.
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
# The window icon is an .ico file.
install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION imageformats)

# The compiler's runtime, which the Qt DLLs need too, and the PNG writer's zlib.
set(_runtime_dlls libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
if(QUENDRIX_DEFLATE STREQUAL "zlib")
    list(APPEND _runtime_dlls zlib1.dll)
endif()
foreach(_dll IN LISTS _runtime_dlls)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
        message(FATAL_ERROR "${_dll} not found beside the compiler (${CMAKE_CXX_COMPILER})")
    endif()
    file(REAL_PATH "${_path}" _path)
    install(FILES "${_path}" DESTINATION .)
endforeach()

if(CMAKE_STRIP)
    install(CODE "
        file(GLOB_RECURSE _dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
        foreach(_dll IN LISTS _dlls)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_dll}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
endif()
