#include "engine/exec/messages.h"

namespace sandbox::exec::messages {

SqlError alterDatabaseFailed()
{
    return SqlError(5069, 16, 1, "ALTER DATABASE statement failed.");
}

SqlError stateChangeWhileInUse(const std::string& database)
{
    return SqlError(5070, 16, 2,
                    "Database state cannot be changed while other users are using the database '" +
                        database + "'");
}

SqlError alterDatabaseLockTimeout(const std::string& database)
{
    return SqlError(5061, 16, 1,
                    "ALTER DATABASE failed because a lock could not be placed on database '" +
                        database + "'. Try again later.");
}

SqlError alterDatabasePermission(const std::string& database)
{
    return SqlError(5011, 14, 5,
                    "User does not have permission to alter database '" + database +
                        "', the database does not exist, or the database is not in a state that "
                        "allows access checks.");
}

SqlError singleUserOccupied(const std::string& database)
{
    return SqlError(5064, 16, 1,
                    "Changes to the state or options of database '" + database +
                        "' cannot be made at this time. The database is in single-user mode, and "
                        "a user is currently connected to it.");
}

SqlError optionNotAllowed(const std::string& option, const std::string& database)
{
    return SqlError(5058, 16, 1,
                    "Option '" + option + "' cannot be set in database '" + database + "'.");
}

SqlError cannotCreateFiles()
{
    return SqlError(1802, 16, 4,
                    "CREATE DATABASE failed. Some file names listed could not be created. Check "
                    "related errors.");
}

SqlError primaryFileTooSmall(int megabytes)
{
    return SqlError(1803, 16, 1,
                    "The CREATE DATABASE statement failed. The primary file must be at least " +
                        std::to_string(megabytes) +
                        " MB to accommodate a copy of the model database.");
}

SqlError logicalFileNameInUse(const std::string& name)
{
    return SqlError(1828, 16, 3,
                    "The logical file name \"" + name +
                        "\" is already in use. Choose a different name.");
}

SqlError cannotDropSystemDatabase(const std::string& database)
{
    return SqlError(3708, 16, 1,
                    "Cannot drop the database '" + database + "' because it is a system database.");
}

SqlError fileExists(const std::string& path)
{
    return SqlError(5170, 16, 1,
                    "Cannot create file '" + path +
                        "' because it already exists. Change the file path or the file name, and "
                        "retry the operation.");
}

SqlError fileSizeTooSmall()
{
    return SqlError(5174, 16, 1, "Each file size must be greater than or equal to 512 KB.");
}

SqlError userPermission()
{
    return SqlError(15247, 16, 1, "User does not have permission to perform this action.");
}

SqlError principalExists(const std::string& name)
{
    return SqlError(15023, 16, 1,
                    "User, group, or role '" + name + "' already exists in the current database.");
}

SqlError invalidLogin(const std::string& login)
{
    return SqlError(15007, 16, 1,
                    "'" + login + "' is not a valid login or you do not have permission.");
}

SqlError loginHasOtherUser()
{
    return SqlError(15063, 16, 1, "The login already has an account under a different user name.");
}

SqlError userNotFound(const std::string& action, const std::string& name)
{
    return SqlError(15151, 16, 1,
                    "Cannot " + action + " the user '" + name +
                        "', because it does not exist or you do not have permission.");
}

SqlError specialPrincipal(const std::string& name)
{
    return SqlError(15405, 16, 1, "Cannot use the special principal '" + name + "'.");
}

SqlError guestAccessRequired()
{
    return SqlError(15182, 16, 1, "Cannot disable access to the guest user in master or tempdb.");
}

SqlError cannotDropUser(const std::string& name)
{
    return SqlError(15150, 16, 1, "Cannot drop the user '" + name + "'.");
}

SqlError objectNameTooLong(const std::string& name)
{
    return SqlError(193, 15, 1,
                    "The object or column name starting with '" + name +
                        "' is too long. The maximum length is 116 characters.");
}

SqlError duplicateColumnName(const std::string& column, const std::string& table)
{
    return SqlError(2705, 16, 3,
                    "Column names in each table must be unique. Column name '" + column +
                        "' in table '" + table + "' is specified more than once.");
}

SqlError identityColumnType(const std::string& column)
{
    return SqlError(2749, 16, 2,
                    "Identity column '" + column +
                        "' must be of data type int, bigint, smallint, tinyint, or decimal or "
                        "numeric with a scale of 0, and constrained to be nonnullable.");
}

SqlError multipleIdentityColumns(const std::string& table)
{
    return SqlError(2744, 16, 2,
                    "Multiple identity columns specified for table '" + table +
                        "'. Only one identity column per table is allowed.");
}

SqlError identityZero()
{
    return SqlError(2747, 16, 1, "Identity seed or increment of zero is not allowed.");
}

SqlError multiplePrimaryKeys(const std::string& table)
{
    return SqlError(8110, 16, 0,
                    "Cannot add multiple PRIMARY KEY constraints to table '" + table + "'.");
}

SqlError multipleClusteredConstraints(const std::string& table)
{
    return SqlError(8112, 16, 0,
                    "Cannot add more than one clustered index for constraints on table '" + table +
                        "'.");
}

SqlError nullablePrimaryKey(const std::string& table)
{
    return SqlError(8111, 16, 1,
                    "Cannot define PRIMARY KEY constraint on nullable column in table '" + table +
                        "'.");
}

SqlError columnNotInTable(const std::string& column)
{
    return SqlError(1911, 16, 1,
                    "Column name '" + column + "' does not exist in the target table or view.");
}

SqlError constraintNotCreated()
{
    return SqlError(1750, 16, 0, "Could not create constraint or index. See previous errors.");
}

SqlError indexExists(const std::string& index, const std::string& table)
{
    return SqlError(1913, 16, 1,
                    "The operation failed because an index or statistics with name '" + index +
                        "' already exists on table '" + table + "'.");
}

SqlError secondClusteredIndex(const std::string& table, const std::string& existing)
{
    return SqlError(1902, 16, 3,
                    "Cannot create more than one clustered index on table '" + table +
                        "'. Drop the existing clustered index '" + existing +
                        "' before creating another.");
}

SqlError uniqueIndexDuplicate(const std::string& table, const std::string& index,
                              const std::string& key)
{
    return SqlError(1505, 16, 1,
                    "The CREATE UNIQUE INDEX statement terminated because a duplicate key was "
                    "found for the object name '" +
                        table + "' and the index name '" + index +
                        "'. The duplicate key value is " + key + ".");
}

SqlError parameterSizeTooLarge(int size, const std::string& name)
{
    return SqlError(2717, 16, 2,
                    "The size (" + std::to_string(size) + ") given to the parameter '" + name +
                        "' exceeds the maximum allowed (4000).");
}

SqlError columnSizeTooLarge(int size, const std::string& name)
{
    return SqlError(131, 15, 2,
                    "The size (" + std::to_string(size) + ") given to the column '" + name +
                        "' exceeds the maximum allowed for any data type (8000).");
}

SqlError precisionTooLarge(int columnNumber, int precision)
{
    return SqlError(2750, 16, 1,
                    "Column or parameter #" + std::to_string(columnNumber) +
                        ": Specified column precision " + std::to_string(precision) +
                        " is greater than the maximum precision of 38.");
}

SqlError scaleTooLarge(int columnNumber, int scale, int precision)
{
    return SqlError(2751, 16, 1,
                    "Column or parameter #" + std::to_string(columnNumber) +
                        ": Specified column scale " + std::to_string(scale) +
                        " is greater than the specified precision of " + std::to_string(precision) +
                        ".");
}

SqlError typeNotDefined(const std::string& name)
{
    return SqlError(243, 16, 1, "Type " + name + " is not a defined system type.");
}

SqlError typeNotFound(int columnNumber, const std::string& name)
{
    return SqlError(2715, 16, 6,
                    "Column, parameter, or variable #" + std::to_string(columnNumber) +
                        ": Cannot find data type " + name + ".");
}

SqlError nameNotPermitted(const std::string& name)
{
    return SqlError(
        128, 15, 1,
        "The name \"" + name +
            "\" is not permitted in this context. Valid expressions are constants, constant "
            "expressions, and (in some contexts) variables. Column names are not permitted.");
}

SqlError duplicateKey(bool primaryKey, const std::string& constraint, const std::string& object,
                      const std::string& key)
{
    return SqlError(2627, 14, 1,
                    std::string("Violation of ") + (primaryKey ? "PRIMARY KEY" : "UNIQUE KEY") +
                        " constraint '" + constraint +
                        "'. Cannot insert duplicate key in object '" + object +
                        "'. The duplicate key value is " + key + ".");
}

SqlError duplicateKeyRow(const std::string& object, const std::string& index,
                         const std::string& key)
{
    return SqlError(2601, 14, 1,
                    "Cannot insert duplicate key row in object '" + object +
                        "' with unique index '" + index + "'. The duplicate key value is " + key +
                        ".");
}

SqlError adHocCatalogUpdate()
{
    return SqlError(259, 16, 1, "Ad hoc updates to system catalogs are not allowed.");
}

SqlError columnAssignedTwice(const std::string& column)
{
    return SqlError(264, 16, 1,
                    "The column name '" + column +
                        "' is specified more than once in the SET clause or column list of an "
                        "INSERT. A column cannot be assigned more than one value in the same "
                        "clause.",
                    true);
}

SqlError identityInsertOff(const std::string& table)
{
    return SqlError(544, 16, 1,
                    "Cannot insert explicit value for identity column in table '" + table +
                        "' when IDENTITY_INSERT is set to OFF.");
}

SqlError insertSelectCount(bool fewer)
{
    return SqlError(120, 15, 1,
                    "The select list for the INSERT statement contains " +
                        std::string(fewer ? "fewer" : "more") +
                        " items than the insert list. The number of SELECT values must match the "
                        "number of INSERT columns.",
                    true);
}

SqlError valuesRowLengths()
{
    return SqlError(10709, 16, 1,
                    "The number of columns for each row in a table value constructor must be the "
                    "same.",
                    true);
}

SqlError moreColumnsThanValues()
{
    return SqlError(109, 15, 1,
                    "There are more columns in the INSERT statement than values specified in the "
                    "VALUES clause. The number of values in the VALUES clause must match the "
                    "number of columns specified in the INSERT statement.",
                    true);
}

SqlError fewerColumnsThanValues()
{
    return SqlError(110, 15, 1,
                    "There are fewer columns in the INSERT statement than values specified in the "
                    "VALUES clause. The number of values in the VALUES clause must match the "
                    "number of columns specified in the INSERT statement.",
                    true);
}

SqlError identityUpdate(const std::string& column)
{
    return SqlError(8102, 16, 1, "Cannot update identity column '" + column + "'.");
}

SqlError noIdentityProperty(const std::string& table)
{
    return SqlError(8106, 16, 1,
                    "Table '" + table +
                        "' does not have the identity property. Cannot perform SET operation.");
}

SqlError tableRequired()
{
    return SqlError(263, 16, 1, "Must specify table to select from.");
}

SqlError aggregateInWhere()
{
    return SqlError(147, 15, 1,
                    "An aggregate may not appear in the WHERE clause unless it is in a subquery "
                    "contained in a HAVING clause or a select list, and the column being "
                    "aggregated is an outer reference.");
}

SqlError orderByPositionOutOfRange(int64_t position)
{
    return SqlError(108, 15, 1,
                    "The ORDER BY position number " + std::to_string(position) +
                        " is out of range of the number of items in the select list.");
}

SqlError topNotInteger()
{
    return SqlError(1060, 16, 1,
                    "The number of rows provided for a TOP or FETCH clauses row count parameter "
                    "must be an integer.");
}

SqlError divideByZero()
{
    return SqlError(8134, 16, 1, "Divide by zero error encountered.");
}

SqlError incompatibleTypes(const std::string& left, const std::string& right, const std::string& op)
{
    return SqlError(402, 16, 1,
                    "The data types " + left + " and " + right + " are incompatible in the " + op +
                        " operator.");
}

SqlError invalidOperandType(const std::string& type, const std::string& op)
{
    return SqlError(8117, 16, 1,
                    "Operand data type " + (type.empty() ? std::string() : type + " ") +
                        "is invalid for " + op + " operator.");
}

SqlError argumentCount(const std::string& function, int count)
{
    return SqlError(174, 15, 1,
                    "The " + function + " function requires " + std::to_string(count) +
                        " argument(s).");
}

SqlError invalidLengthParameter(const std::string& function)
{
    return SqlError(537, 16, 3,
                    "Invalid length parameter passed to the " + function + " function.");
}

SqlError parametersNotSupplied(const std::string& function)
{
    return SqlError(216, 16, 1,
                    "Parameters were not supplied for the function '" + function + "'.");
}

SqlError tooFewArguments(const std::string& function)
{
    return SqlError(313, 16, 3,
                    "An insufficient number of arguments were supplied for the procedure or "
                    "function " +
                        function + ".");
}

SqlError tooManyArguments(const std::string& procedure, uint8_t state)
{
    return SqlError(8144, 16, state,
                    "Procedure or function " + procedure + " has too many arguments specified.");
}

SqlError serverStatePermission()
{
    return SqlError(297, 16, 1, "The user does not have permission to perform this action.");
}

SqlError viewServerStateDenied()
{
    return SqlError(300, 14, 1,
                    "VIEW SERVER STATE permission was denied on object 'server', database "
                    "'master'.");
}

// Conversion errors end the batch, as they do on SQL Server.
SqlError conversionError(const std::string& from, const std::string& to)
{
    return SqlError(8114, 16, 5, "Error converting data type " + from + " to " + to + ".", true);
}

SqlError overflowForType(const std::string& type, const std::string& value)
{
    return SqlError(220, 16, 2,
                    "Arithmetic overflow error for data type " + type + ", value = " + value + ".");
}

SqlError explicitConversion(const std::string& from, const std::string& to)
{
    return SqlError(529, 16, 2,
                    "Explicit conversion from data type " + from + " to " + to +
                        " is not allowed.");
}

SqlError implicitConversion(const std::string& from, const std::string& to)
{
    return SqlError(257, 16, 3,
                    "Implicit conversion from data type " + from + " to " + to +
                        " is not allowed. Use the CONVERT function to run this query.");
}

SqlError conversionFailed(const std::string& from, const std::string& value, const std::string& to)
{
    return SqlError(245, 16, 1,
                    "Conversion failed when converting the " + from + " value '" + value +
                        "' to data type " + to + ".",
                    true);
}

SqlError dateConversionFailed()
{
    return SqlError(241, 16, 1,
                    "Conversion failed when converting date and/or time from character string.",
                    true);
}

SqlError guidConversionFailed()
{
    return SqlError(8169, 16, 2,
                    "Conversion failed when converting from a character string to "
                    "uniqueidentifier.",
                    true);
}

SqlError operandTypeClash(const std::string& from, const std::string& to)
{
    return SqlError(206, 16, 2, "Operand type clash: " + from + " is incompatible with " + to,
                    true);
}

SqlError variableDeclaredTwice(const std::string& name)
{
    return errors::variableDeclaredTwice(name);
}

SqlError notAParameter(const std::string& name, const std::string& procedure)
{
    return SqlError(8145, 16, 2, name + " is not a parameter for procedure " + procedure + ".");
}

SqlError parameterNotSupplied(const std::string& declarations, const std::string& text,
                              const std::string& name)
{
    return SqlError(8178, 16, 1,
                    "The parameterized query '(" + declarations + ")" + text +
                        "' expects the parameter '" + name + "', which was not supplied.");
}

SqlError cannotAccessDatabase(const std::string& login, const std::string& database)
{
    return SqlError(916, 14, 1,
                    "The server principal \"" + login + "\" is not able to access the database \"" +
                        database + "\" under the current security context.");
}

SqlError selectDenied(const std::string& object, const std::string& database,
                      const std::string& schema)
{
    return SqlError(229, 14, 5,
                    "The SELECT permission was denied on the object '" + object + "', database '" +
                        database + "', schema '" + schema + "'.");
}

SqlError singleUserInUse(const std::string& database)
{
    return SqlError(924, 14, 1,
                    "Database '" + database +
                        "' is already open and can only have one user at a time.");
}

} // namespace sandbox::exec::messages
