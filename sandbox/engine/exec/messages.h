#pragma once
// SQL Server's messages for the data, definition and session statements, with its numbers,
// severities, states and texts. Names and values are passed as UTF-8 and used only as text.
// Messages the maintenance statements share are in engine/api/sql_error.h.

#include "engine/api/sql_error.h"

#include <cstdint>
#include <string>

namespace sandbox::exec::messages {

// ALTER DATABASE
SqlError alterDatabaseFailed();                                                    // 5069
SqlError stateChangeWhileInUse(const std::string& database);                       // 5070
SqlError alterDatabaseLockTimeout(const std::string& database);                    // 5061
SqlError alterDatabasePermission(const std::string& database);                     // 5011
SqlError singleUserOccupied(const std::string& database);                          // 5064
SqlError optionNotAllowed(const std::string& option, const std::string& database); // 5058

// CREATE / DROP DATABASE
SqlError cannotCreateFiles();                                   // 1802
SqlError primaryFileTooSmall(int megabytes);                    // 1803
SqlError logicalFileNameInUse(const std::string& name);         // 1828
SqlError cannotDropSystemDatabase(const std::string& database); // 3708
SqlError fileExists(const std::string& path);                   // 5170
SqlError fileSizeTooSmall();                                    // 5174

// Users and CONNECT
SqlError userPermission();                         // 15247
SqlError principalExists(const std::string& name); // 15023
SqlError invalidLogin(const std::string& login);   // 15007
SqlError loginHasOtherUser();                      // 15063
// "Cannot <action> the user ..." (action: find, drop).
SqlError userNotFound(const std::string& action, const std::string& name); // 15151
SqlError specialPrincipal(const std::string& name);                        // 15405
SqlError guestAccessRequired();                                            // 15182
SqlError cannotDropUser(const std::string& name);                          // 15150

// Tables and indexes
SqlError objectNameTooLong(const std::string& name);                                  // 193
SqlError duplicateColumnName(const std::string& column, const std::string& table);    // 2705
SqlError identityColumnType(const std::string& column);                               // 2749
SqlError multipleIdentityColumns(const std::string& table);                           // 2744
SqlError identityZero();                                                              // 2747
SqlError multiplePrimaryKeys(const std::string& table);                               // 8110
SqlError multipleClusteredConstraints(const std::string& table);                      // 8112
SqlError nullablePrimaryKey(const std::string& table);                                // 8111
SqlError columnNotInTable(const std::string& column);                                 // 1911
SqlError constraintNotCreated();                                                      // 1750
SqlError indexExists(const std::string& index, const std::string& table);             // 1913
SqlError secondClusteredIndex(const std::string& table, const std::string& existing); // 1902
SqlError uniqueIndexDuplicate(const std::string& table, const std::string& index,
                              const std::string& key); // 1505

// Declared types
SqlError parameterSizeTooLarge(int size, const std::string& name);  // 2717
SqlError columnSizeTooLarge(int size, const std::string& name);     // 131
SqlError precisionTooLarge(int columnNumber, int precision);        // 2750
SqlError scaleTooLarge(int columnNumber, int scale, int precision); // 2751
SqlError typeNotDefined(const std::string& name);                   // 243
SqlError typeNotFound(int columnNumber, const std::string& name);   // 2715

// INSERT / UPDATE / DELETE
SqlError nameNotPermitted(const std::string& name); // 128
SqlError duplicateKey(bool primaryKey, const std::string& constraint, const std::string& object,
                      const std::string& key); // 2627
SqlError duplicateKeyRow(const std::string& object, const std::string& index,
                         const std::string& key);        // 2601
SqlError adHocCatalogUpdate();                           // 259
SqlError columnAssignedTwice(const std::string& column); // 264
SqlError identityInsertOff(const std::string& table);    // 544
SqlError insertSelectCount(bool fewer);                  // 120
SqlError valuesRowLengths();                             // 10709
SqlError moreColumnsThanValues();                        // 109
SqlError fewerColumnsThanValues();                       // 110
SqlError identityUpdate(const std::string& column);      // 8102
SqlError noIdentityProperty(const std::string& table);   // 8106

// SELECT
SqlError tableRequired();                             // 263
SqlError aggregateInWhere();                          // 147
SqlError orderByPositionOutOfRange(int64_t position); // 108
SqlError topNotInteger();                             // 1060

// Expressions and functions
SqlError divideByZero(); // 8134
SqlError incompatibleTypes(const std::string& left, const std::string& right,
                           const std::string& op); // 402
// "Operand data type <type> is invalid for <op> operator."; without the type when it is empty.
SqlError invalidOperandType(const std::string& type, const std::string& op); // 8117
SqlError argumentCount(const std::string& function, int count);              // 174
SqlError invalidLengthParameter(const std::string& function);                // 537
SqlError parametersNotSupplied(const std::string& function);                 // 216
SqlError tooFewArguments(const std::string& function);                       // 313
SqlError tooManyArguments(const std::string& procedure, uint8_t state);      // 8144
SqlError serverStatePermission();                                            // 297
SqlError viewServerStateDenied();                                            // 300

// Conversions
SqlError conversionError(const std::string& from, const std::string& to);    // 8114
SqlError overflowForType(const std::string& type, const std::string& value); // 220
SqlError explicitConversion(const std::string& from, const std::string& to); // 529
SqlError implicitConversion(const std::string& from, const std::string& to); // 257
SqlError conversionFailed(const std::string& from, const std::string& value,
                          const std::string& to);                          // 245
SqlError dateConversionFailed();                                           // 241
SqlError guidConversionFailed();                                           // 8169
SqlError operandTypeClash(const std::string& from, const std::string& to); // 206

// Parameterised batches
SqlError variableDeclaredTwice(const std::string& name);                       // 134
SqlError notAParameter(const std::string& name, const std::string& procedure); // 8145
SqlError parameterNotSupplied(const std::string& declarations, const std::string& text,
                              const std::string& name); // 8178

// USE
SqlError cannotAccessDatabase(const std::string& login, const std::string& database); // 916
SqlError singleUserInUse(const std::string& database);                                // 924
// Reading an object the session holds no SELECT on.
SqlError selectDenied(const std::string& object, const std::string& database,
                      const std::string& schema); // 229

} // namespace sandbox::exec::messages
