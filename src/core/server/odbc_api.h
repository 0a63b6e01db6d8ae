#pragma once
// The ODBC API headers, in the order every platform accepts: on Windows <sql.h> needs the
// Windows types (SQLLEN and friends come from <windows.h>) declared first.

#if defined(_WIN32)
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
