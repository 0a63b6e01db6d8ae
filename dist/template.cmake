# data/quvex beside the executables: the account-set template, a backup (one backup set) of a
# database [quvex] with the logical files quvex_Data and quvex_Log, made at build time by the
# sandbox. With a real server the product's own template file takes its place.
set(CORVANE_TEMPLATE_BACKUP ${CORVANE_BIN_DIR}/data/quvex)
set(CORVANE_TEMPLATE_SCHEMA ${PROJECT_SOURCE_DIR}/sandbox/tools/quvex_schema.sql)
add_custom_command(
    OUTPUT ${CORVANE_TEMPLATE_BACKUP}
    COMMAND $<TARGET_FILE:corvane-make-template>
            --script ${CORVANE_TEMPLATE_SCHEMA} --output ${CORVANE_TEMPLATE_BACKUP}
    DEPENDS corvane-make-template ${CORVANE_TEMPLATE_SCHEMA}
    COMMENT "Building the account-set template backup data/quvex"
    VERBATIM)
add_custom_target(corvane_template ALL DEPENDS ${CORVANE_TEMPLATE_BACKUP})
# The product's own template is not this one: the sandbox-made file is installed with the sandbox.
install(FILES ${CORVANE_TEMPLATE_BACKUP} DESTINATION ${CORVANE_INSTALL_PROGRAM_DIR}/data COMPONENT sandbox EXCLUDE_FROM_ALL)
