# Installation layout and the Linux package.
#
# An installation is one program folder, CORVANE_INSTALL_PROGRAM_DIR under the prefix: the
# executables with ztdb.sql and the empty Backup.mdb beside them, as in build/bin. The default,
# bin, keeps `cmake --install` as it was; the .deb (scripts/package-deb.sh) puts the folder in
# lib/corvane and links the two executables from bin, so /usr/bin holds no data files. The
# program finds the folder through its own path (/proc/self/exe resolves the links) and, as the
# folder is not the user's to write, keeps the user's files in a per-user folder
# (src/core/outcome/program_places.h).
set(CORVANE_INSTALL_PROGRAM_DIR bin CACHE STRING
    "Program folder of an installation, relative to the prefix")

# Installed, not copied: the program keeps its users' files out of this folder even where it is
# writable (root, an elevated administrator); build/bin has no marker and stays portable.
install(FILES ${PROJECT_SOURCE_DIR}/dist/installed.txt DESTINATION ${CORVANE_INSTALL_PROGRAM_DIR})

if(UNIX)
    install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/corvane.desktop DESTINATION share/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/corvane.svg
        DESTINATION share/icons/hicolor/scalable/apps)
    if(NOT CORVANE_INSTALL_PROGRAM_DIR STREQUAL "bin")
        file(RELATIVE_PATH to_program /bin /${CORVANE_INSTALL_PROGRAM_DIR})
        foreach(program corvane corvane-cli)
            set(link ${CMAKE_BINARY_DIR}/install-links/${program})
            file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
            file(CREATE_LINK ${to_program}/${program} ${link} SYMBOLIC)
            install(FILES ${link} DESTINATION bin)
        endforeach()
    endif()
endif()

# cpack -G DEB: the product component only (the sandbox and its template stay out).
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <corvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "账套数据库维护工具 (SQL Server): 新建、备份、恢复、查错")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Maintenance tool for the SQL Server databases of an accounting product's account sets: "
    "create, attach, back up, restore and check them, from a Chinese Qt interface (corvane) or "
    "the command line (corvane-cli). Connects through FreeTDS's ODBC driver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL corvane)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by path or as plugins, so dpkg-shlibdeps cannot see them: FreeTDS's driver (the default
# driver, by its library path), unixODBC's driver manager, the GB18030 codec, the xcb platform
# plugin, and a font that has the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "tdsodbc, libodbc2, libqt6core5compat6, libqt6gui6, fonts-wqy-microhei")
# Qt's own dialog texts in Chinese (qtbase_zh_CN.qm); without them they are English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
