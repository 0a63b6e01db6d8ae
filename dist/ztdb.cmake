# ztdb.sql beside the executables: the script that creates the account-set registry table ZTDB
# in master when a server does not have it yet. Its lines are joined without separators when
# read, so every line ends or starts with a space or punctuation.
configure_file(${CMAKE_CURRENT_LIST_DIR}/ztdb.sql ${CORVANE_BIN_DIR}/ztdb.sql COPYONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ztdb.sql DESTINATION ${CORVANE_INSTALL_PROGRAM_DIR})
