#include "engine/api/sql_error.h"

#include "engine/api/os_error.h"

namespace sandbox::errors {

SqlError syntaxNear(const std::string& token)
{
    return SqlError(102, 15, 1, "Incorrect syntax near '" + token + "'.");
}

SqlError syntaxNearKeyword(const std::string& keyword)
{
    return SqlError(156, 15, 1, "Incorrect syntax near the keyword '" + keyword + "'.");
}

SqlError identifierTooLong(const std::string& identifier)
{
    return SqlError(103, 15, 4,
                    "The identifier that starts with '" + identifier +
                        "' is too long. Maximum length is 128.");
}

SqlError unclosedQuote(const std::string& rest)
{
    return SqlError(105, 15, 1,
                    "Unclosed quotation mark after the character string '" + rest + "'.");
}

SqlError invalidObject(const std::string& name)
{
    return SqlError(208, 16, 1, "Invalid object name '" + name + "'.", true);
}

SqlError invalidColumn(const std::string& name)
{
    return SqlError(207, 16, 1, "Invalid column name '" + name + "'.", true);
}

SqlError ambiguousColumn(const std::string& name)
{
    return SqlError(209, 16, 1, "Ambiguous column name '" + name + "'.", true);
}

SqlError unboundIdentifier(const std::string& name)
{
    return SqlError(4104, 16, 1, "The multi-part identifier \"" + name + "\" could not be bound.",
                    true);
}

SqlError databaseMissing(const std::string& name)
{
    return SqlError(911, 16, 1,
                    "Database '" + name +
                        "' does not exist. Make sure that the name is entered correctly.");
}

SqlError databaseExists(const std::string& name)
{
    return SqlError(1801, 16, 3,
                    "Database '" + name + "' already exists. Choose a different database name.");
}

SqlError objectExists(const std::string& name, uint8_t state)
{
    return SqlError(2714, 16, state,
                    "There is already an object named '" + name + "' in the database.");
}

SqlError procedureMissing(const std::string& name)
{
    return SqlError(2812, 16, 62, "Could not find stored procedure '" + name + "'.");
}

namespace {
SqlError cannotDrop(const std::string& kind, const std::string& name, uint8_t state)
{
    return SqlError(3701, 11, state,
                    "Cannot drop the " + kind + " '" + name +
                        "', because it does not exist or you do not have permission.");
}
} // namespace

SqlError cannotDropDatabase(const std::string& name)
{
    return cannotDrop("database", name, 1);
}

SqlError cannotDropTable(const std::string& name)
{
    return cannotDrop("table", name, 5);
}

SqlError databaseInUse(const std::string& name)
{
    return SqlError(3702, 16, 4,
                    "Cannot drop database \"" + name + "\" because it is currently in use.");
}

SqlError permissionDenied(const std::string& action, const std::string& database)
{
    return SqlError(262, 14, 1, action + " permission denied in database '" + database + "'.");
}

SqlError arithmeticOverflow(const std::string& typeName)
{
    return overflowConverting("expression", typeName, 2);
}

SqlError overflowConverting(const std::string& from, const std::string& to, uint8_t state)
{
    return SqlError(8115, 16, state,
                    "Arithmetic overflow error converting " + from + " to data type " + to + ".");
}

SqlError nullNotAllowed(const std::string& column, const std::string& table,
                        const std::string& statement)
{
    return SqlError(515, 16, 2,
                    "Cannot insert the value NULL into column '" + column + "', table '" + table +
                        "'; column does not allow nulls. " + statement + " fails.");
}

SqlError truncation()
{
    return SqlError(8152, 16, 14, "String or binary data would be truncated.");
}

SqlError columnCountMismatch()
{
    return SqlError(213, 16, 1,
                    "Column name or number of supplied values does not match table definition.");
}

SqlError schemaMissing(const std::string& name)
{
    return SqlError(2760, 16, 1,
                    "The specified schema name \"" + name +
                        "\" either does not exist or you do not have permission to use it.");
}

SqlError notBuiltinFunction(const std::string& name)
{
    return SqlError(195, 15, 10, "'" + name + "' is not a recognized built-in function name.");
}

SqlError mustDeclareVariable(const std::string& name)
{
    return SqlError(137, 15, 2, "Must declare the scalar variable \"" + name + "\".");
}

SqlError variableDeclaredTwice(const std::string& name)
{
    return SqlError(134, 15, 1,
                    "The variable name '" + name +
                        "' has already been declared. Variable names must be unique within a "
                        "query batch or stored procedure.");
}

SqlError assignmentWithRetrieval()
{
    return SqlError(141, 15, 1,
                    "A SELECT statement that assigns a value to a variable must not be combined "
                    "with data-retrieval operations.");
}

SqlError databaseRestoring(const std::string& database)
{
    return SqlError(927, 14, 2,
                    "Database '" + database +
                        "' cannot be opened. It is in the middle of a restore.");
}

SqlError databaseOffline(const std::string& database)
{
    return SqlError(942, 14, 4,
                    "Database '" + database + "' cannot be opened because it is offline.");
}

SqlError databaseInaccessible(const std::string& database)
{
    return SqlError(
        945, 14, 2,
        "Database '" + database +
            "' cannot be opened due to inaccessible files or insufficient memory or disk space.  "
            "See the SQL Server errorlog for details.");
}

SqlError objectNotFound(const std::string& name, uint8_t state)
{
    return SqlError(1088, 16, state,
                    "Cannot find the object \"" + name +
                        "\" because it does not exist or you do not have permissions.");
}

SqlError directoryLookupFailed(const std::string& path, int windowsCode)
{
    return SqlError(5133, 16, 1,
                    "Directory lookup for the file \"" + path +
                        "\" failed with the operating system error " + osErrorText(windowsCode) +
                        ".");
}

SqlError createFileFailed(const std::string& path, const std::string& osError)
{
    return SqlError(5123, 16, 1,
                    "CREATE FILE encountered operating system error " + osError +
                        " while attempting to open or create the physical file '" + path + "'.");
}

SqlError primaryFileRequired()
{
    return SqlError(1829, 16, 1,
                    "The FOR ATTACH option requires that at least the primary file be specified.");
}

} // namespace sandbox::errors
