#pragma once
// Errors the engine reports to the client with SQL Server's number, severity, state and text.
// Anything that fails a statement throws SqlError; the batch runner turns it into an ERROR token.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sandbox {

class SqlError : public std::runtime_error
{
public:
    SqlError(int32_t number, uint8_t severity, uint8_t state, std::string text,
             bool abortsBatch = false)
        : std::runtime_error(text), m_number(number), m_severity(severity), m_state(state),
          m_text(std::move(text)), m_abortsBatch(abortsBatch)
    {
    }

    int32_t number() const { return m_number; }
    uint8_t severity() const { return m_severity; }
    uint8_t state() const { return m_state; }
    const std::string& text() const { return m_text; }
    // Like SQL Server's compile-time and conversion errors: the rest of the batch is skipped.
    bool abortsBatch() const { return m_abortsBatch; }
    // Line within the batch (parse errors know it; 0 = the statement's line).
    int line() const { return m_line; }
    SqlError& atLine(int line)
    {
        m_line = line;
        return *this;
    }

private:
    int32_t m_number;
    uint8_t m_severity;
    uint8_t m_state;
    std::string m_text;
    bool m_abortsBatch;
    int m_line = 0;
};

// The commonly raised errors, with SQL Server's texts. Names are passed as UTF-8.
namespace errors {
SqlError syntaxNear(const std::string& token);                                     // 102
SqlError syntaxNearKeyword(const std::string& keyword);                            // 156
SqlError identifierTooLong(const std::string& identifier);                         // 103
SqlError unclosedQuote(const std::string& rest);                                   // 105
SqlError invalidObject(const std::string& name);                                   // 208
SqlError invalidColumn(const std::string& name);                                   // 207
SqlError ambiguousColumn(const std::string& name);                                 // 209
SqlError unboundIdentifier(const std::string& name);                               // 4104
SqlError databaseMissing(const std::string& name);                                 // 911
SqlError databaseExists(const std::string& name);                                  // 1801
SqlError objectExists(const std::string& name, uint8_t state = 6);                 // 2714
SqlError procedureMissing(const std::string& name);                                // 2812
SqlError cannotDropDatabase(const std::string& name);                              // 3701
SqlError cannotDropTable(const std::string& name);                                 // 3701
SqlError databaseInUse(const std::string& name);                                   // 3702
SqlError permissionDenied(const std::string& action, const std::string& database); // 262, level 14
SqlError arithmeticOverflow(const std::string& typeName);                          // 8115
// "Arithmetic overflow error converting <from> to data type <to>."
SqlError overflowConverting(const std::string& from, const std::string& to, uint8_t state); // 8115
// "... column does not allow nulls. <statement> fails." (INSERT, UPDATE)
SqlError nullNotAllowed(const std::string& column, const std::string& table,
                        const std::string& statement = "INSERT");         // 515
SqlError truncation();                                                    // 8152
SqlError columnCountMismatch();                                           // 213
SqlError schemaMissing(const std::string& name);                          // 2760
SqlError notBuiltinFunction(const std::string& name);                     // 195
SqlError mustDeclareVariable(const std::string& name);                    // 137
SqlError variableDeclaredTwice(const std::string& name);                  // 134
SqlError assignmentWithRetrieval();                                       // 141
SqlError databaseRestoring(const std::string& database);                  // 927
SqlError databaseOffline(const std::string& database);                    // 942
SqlError databaseInaccessible(const std::string& database);               // 945
SqlError objectNotFound(const std::string& name, uint8_t state);          // 1088
SqlError directoryLookupFailed(const std::string& path, int windowsCode); // 5133
// osError as SQL Server prints it: "5(Access is denied.)" (osErrorText).
SqlError createFileFailed(const std::string& path, const std::string& osError); // 5123
SqlError primaryFileRequired();                                                 // 1829
} // namespace errors

} // namespace sandbox
