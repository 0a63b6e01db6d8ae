# A Windows build's program folder: Qt's DLLs and plugins, the MinGW posix runtime and Qt's
# Chinese translations beside the executables, both in build/bin (so that the programs and the
# tests run there, under Wine too) and in what `cmake --install --component corvane` installs.
# Qt is shared (the DLLs ship beside the executable), and Qt finds platforms/ and the other
# plugin folders beside the executable without a qt.conf.

set(_qt_prefix ${QT6_INSTALL_PREFIX})
set(_qt_bin ${_qt_prefix}/${QT6_INSTALL_BINS})
set(_qt_plugins ${_qt_prefix}/${QT6_INSTALL_PLUGINS})

# The product needs Core, Gui and Widgets; Network and Test only the tests (not installed).
set(_product_dlls ${_qt_bin}/Qt6Core.dll ${_qt_bin}/Qt6Gui.dll ${_qt_bin}/Qt6Widgets.dll)
set(_test_dlls ${_qt_bin}/Qt6Network.dll ${_qt_bin}/Qt6Test.dll)

# The posix-threads variant's runtime, where the compiler itself finds it.
foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
        message(FATAL_ERROR "The MinGW runtime ${_dll} was not found (${CMAKE_CXX_COMPILER})")
    endif()
    get_filename_component(_path "${_path}" REALPATH)
    list(APPEND _product_dlls ${_path})
endforeach()

set(_plugin_dirs platforms styles imageformats)

# Qt's own texts in Chinese (standard buttons, file dialogs): the host's copy, the same on
# every platform.
find_file(CORVANE_QT_ZH_CN_QM qtbase_zh_CN.qm
    PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CORVANE_QT_ZH_CN_QM)
    message(FATAL_ERROR "qtbase_zh_CN.qm not found: install qt6-translations-l10n")
endif()

foreach(_file IN LISTS _product_dlls _test_dlls)
    if(NOT EXISTS ${_file})
        message(FATAL_ERROR "${_file} is missing from the Windows Qt at ${_qt_prefix}")
    endif()
endforeach()
file(COPY ${_product_dlls} ${_test_dlls} DESTINATION ${CORVANE_BIN_DIR})
file(COPY ${CORVANE_QT_ZH_CN_QM} DESTINATION ${CORVANE_BIN_DIR}/translations)
install(FILES ${_product_dlls} DESTINATION bin)
install(FILES ${CORVANE_QT_ZH_CN_QM} DESTINATION bin/translations)
foreach(_dir IN LISTS _plugin_dirs)
    if(NOT EXISTS ${_qt_plugins}/${_dir})
        message(FATAL_ERROR "Qt plugin folder ${_qt_plugins}/${_dir} is missing")
    endif()
    file(COPY ${_qt_plugins}/${_dir} DESTINATION ${CORVANE_BIN_DIR} FILES_MATCHING PATTERN "*.dll")
    install(DIRECTORY ${_qt_plugins}/${_dir} DESTINATION bin FILES_MATCHING PATTERN "*.dll")
endforeach()
