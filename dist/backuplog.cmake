# The empty backup log Backup.mdb (table Log) beside the executables. The program never creates
# it; this tool makes it from the one table definition in the core.
add_executable(corvane-make-backuplog ${CMAKE_CURRENT_LIST_DIR}/backuplog/make_backuplog.cpp)
target_include_directories(corvane-make-backuplog PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvane-make-backuplog PRIVATE SQLite::SQLite3)
corvane_target_defaults(corvane-make-backuplog)

set(CORVANE_EMPTY_BACKUP_LOG ${CORVANE_BIN_DIR}/Backup.mdb)
add_custom_command(
    OUTPUT ${CORVANE_EMPTY_BACKUP_LOG}
    COMMAND corvane-make-backuplog ${CORVANE_EMPTY_BACKUP_LOG}
    DEPENDS corvane-make-backuplog ${PROJECT_SOURCE_DIR}/src/core/backuplog/backup_log_schema.h
    COMMENT "Making the empty backup log Backup.mdb"
    VERBATIM)
add_custom_target(corvane_backup_log ALL DEPENDS ${CORVANE_EMPTY_BACKUP_LOG})

install(FILES ${CORVANE_EMPTY_BACKUP_LOG} DESTINATION ${CORVANE_INSTALL_PROGRAM_DIR})
