#include "core/server/odbc_drivers.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace corvane {

namespace {

struct EnvironmentHandle
{
    SQLHENV handle = SQL_NULL_HENV;
    ~EnvironmentHandle()
    {
        if (handle != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, handle);
    }
};

} // namespace

QStringList installedOdbcDrivers()
{
    EnvironmentHandle env;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env.handle)))
        return {};
    SQLSetEnvAttr(env.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QStringList names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {};
        SQLWCHAR attributes[2048] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT attributesLength = 0;
        const SQLRETURN rc = SQLDriversW(env.handle, direction, name, 512, &nameLength, attributes,
                                         2048, &attributesLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        names.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                        qMin<SQLSMALLINT>(nameLength, 511)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

} // namespace corvane
