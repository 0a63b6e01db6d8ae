// SET, EXEC and the SANDBOX control statements.
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

#include <array>
#include <span>

namespace sandbox::sql {

namespace {
// The options SET takes with ON / OFF, and those that take a value.
bool isSetOption(const std::string& option, bool onOff)
{
    static const std::array<std::string_view, 29> flags = {"ANSI_DEFAULTS",
                                                           "ANSI_NULLS",
                                                           "ANSI_NULL_DFLT_ON",
                                                           "ANSI_NULL_DFLT_OFF",
                                                           "ANSI_PADDING",
                                                           "ANSI_WARNINGS",
                                                           "ARITHABORT",
                                                           "ARITHIGNORE",
                                                           "CONCAT_NULL_YIELDS_NULL",
                                                           "CURSOR_CLOSE_ON_COMMIT",
                                                           "FMTONLY",
                                                           "FORCEPLAN",
                                                           "IMPLICIT_TRANSACTIONS",
                                                           "NOCOUNT",
                                                           "NOEXEC",
                                                           "NUMERIC_ROUNDABORT",
                                                           "PARSEONLY",
                                                           "QUOTED_IDENTIFIER",
                                                           "REMOTE_PROC_TRANSACTIONS",
                                                           "SHOWPLAN_ALL",
                                                           "SHOWPLAN_TEXT",
                                                           "SHOWPLAN_XML",
                                                           "STATISTICS IO",
                                                           "STATISTICS TIME",
                                                           "STATISTICS PROFILE",
                                                           "STATISTICS XML",
                                                           "XACT_ABORT",
                                                           "NO_BROWSETABLE",
                                                           "DISABLE_DEF_CNST_CHK"};
    static const std::array<std::string_view, 8> valued = {
        "TEXTSIZE",          "LANGUAGE", "DATEFIRST",    "DATEFORMAT",
        "DEADLOCK_PRIORITY", "ROWCOUNT", "CONTEXT_INFO", "QUERY_GOVERNOR_COST_LIMIT"};
    for (auto name : onOff ? std::span<const std::string_view>(flags)
                           : std::span<const std::string_view>(valued))
        if (option == name)
            return true;
    // DEADLOCK_PRIORITY LOW / NORMAL / HIGH read as names, not ON / OFF.
    return false;
}
} // namespace

StatementNode Parser::parseSet()
{
    expectWord("SET");
    if (peek().kind == Token::Kind::Variable)
        return parseSetVariable();
    SetStatement s;
    if (acceptWord("TRANSACTION")) {
        expectWord("ISOLATION");
        expectWord("LEVEL");
        s.options.push_back("TRANSACTION ISOLATION LEVEL");
        std::string level;
        while (peek().kind == Token::Kind::Identifier && !startsStatement(peek())) {
            if (!level.empty())
                level += ' ';
            level += text::upperAscii(next().text);
        }
        if (level.empty())
            failHere();
        s.value = level;
        return s;
    }
    if (peek().isWord("IDENTITY_INSERT")) {
        next();
        s.options.push_back("IDENTITY_INSERT");
        s.options.push_back(parseObjectName().display());
        if (acceptWord("ON"))
            s.value = "ON";
        else if (acceptWord("OFF"))
            s.value = "OFF";
        else
            failHere();
        return s;
    }
    if (peek().isWord("LOCK_TIMEOUT")) {
        next();
        s.options.push_back("LOCK_TIMEOUT");
        if (peek().kind != Token::Kind::Number && !peek().isSymbol("-"))
            failHere(); // milliseconds only: ON, a string or a name is a syntax error
        s.number = parseInteger();
        s.value = std::to_string(*s.number);
        return s;
    }
    std::vector<std::string> written; // as written, for 195
    do {
        if (peek().kind != Token::Kind::Identifier)
            failHere();
        written.push_back(next().text);
        std::string option = text::upperAscii(written.back());
        // STATISTICS IO | TIME | PROFILE | XML is one option of two words.
        if (option == "STATISTICS" && peek().kind == Token::Kind::Identifier) {
            option += ' ' + text::upperAscii(next().text);
            written.back() = option;
        }
        s.options.push_back(std::move(option));
    } while (acceptSymbol(","));
    bool onOff = true;
    if (acceptWord("ON")) {
        s.value = "ON";
    } else if (acceptWord("OFF")) {
        s.value = "OFF";
    } else if (peek().kind == Token::Kind::Number || peek().isSymbol("-")) {
        s.number = parseInteger();
        s.value = std::to_string(*s.number);
        onOff = false;
    } else if (peek().kind == Token::Kind::String || peek().isName() ||
               peek().kind == Token::Kind::Binary) {
        s.value = next().text;
        onOff = false;
    } else {
        failHere();
    }
    for (size_t i = 0; i < s.options.size(); ++i)
        if (!isSetOption(s.options[i], onOff))
            throw SqlError(195, 15, onOff ? 5 : 7,
                           "'" + written[i] + "' is not a recognized SET option.");
    return s;
}

StatementNode Parser::parseExec(bool explicitExec)
{
    ExecStatement s;
    if (explicitExec && peek().kind == Token::Kind::Variable && peek(1).isSymbol("=")) {
        requireDeclared(peek());
        s.returnVariable = next().text;
        next();
    }
    if (explicitExec && s.returnVariable.empty() && acceptSymbol("(")) {
        s.dynamicText = parseExpression();
        expectSymbol(")");
        return s;
    }
    s.procedure = parseObjectName();
    const auto argumentFollows = [&] {
        return !atEnd() && !peek().isSymbol(";") && !startsStatement(peek());
    };
    if (argumentFollows()) {
        do {
            ExecArgument arg;
            if (peek().kind == Token::Kind::Variable && peek(1).isSymbol("=")) {
                arg.name = next().text;
                next();
            }
            arg.value = parseExpression();
            arg.output = acceptWord("OUTPUT") || acceptWord("OUT");
            s.arguments.push_back(std::move(arg));
        } while (acceptSymbol(","));
    }
    if (text::equalsIgnoreCase(s.procedure.name, "sp_attach_db")) {
        AttachDatabaseStatement attach;
        attach.fromProcedure = true;
        bool haveName = false;
        for (const auto& arg : s.arguments) {
            const Expr& e = *arg.value;
            std::string value;
            if (e.kind == Expr::Kind::Literal && std::holds_alternative<std::string>(e.literal))
                value = std::get<std::string>(e.literal);
            else if (e.kind == Expr::Kind::Column && e.names.size() == 1)
                value = e.names[0];
            else
                throw errors::syntaxNear(e.sourceText);
            const bool isName =
                text::equalsIgnoreCase(arg.name, "@dbname") || (arg.name.empty() && !haveName);
            if (isName) {
                attach.database = value;
                haveName = true;
            } else {
                attach.dataFiles.push_back(FileSpec{std::nullopt, value});
            }
        }
        if (!haveName || attach.dataFiles.empty())
            throw SqlError(201, 16, 4,
                           "Procedure or function 'sp_attach_db' expects parameter '" +
                               std::string(haveName ? "@filename1" : "@dbname") +
                               "', which was not supplied.");
        return attach;
    }
    return s;
}

StatementNode Parser::parseSandbox()
{
    expectWord("SANDBOX");
    SandboxStatement s;
    const auto milliseconds = [&] { return static_cast<int>(parseInteger()); };
    if (acceptWord("FAIL")) {
        expectWord("NEXT");
        s.kind = SandboxStatement::Kind::FailNext;
        s.pattern = parseString();
        expectWord("ERROR");
        s.number = static_cast<int32_t>(parseInteger());
        if (acceptWord("SEVERITY")) {
            const int64_t severity = parseInteger();
            if (severity < 0 || severity > 25)
                failHere();
            s.severity = static_cast<uint8_t>(severity);
        }
        expectWord("MESSAGE");
        s.message = parseString();
    } else if (acceptWord("DELAY")) {
        s.kind = SandboxStatement::Kind::Delay;
        s.pattern = parseString();
        s.milliseconds = milliseconds();
    } else if (acceptWord("DROP")) {
        expectWord("NEXT");
        s.kind = SandboxStatement::Kind::DropNext;
        s.pattern = parseString();
    } else if (acceptWord("LOSE")) {
        expectWord("ANSWER");
        expectWord("NEXT");
        s.kind = SandboxStatement::Kind::LoseAnswerNext;
        s.pattern = parseString();
    } else if (acceptWord("LOGIN")) {
        expectWord("DELAY");
        s.kind = SandboxStatement::Kind::LoginDelay;
        s.milliseconds = milliseconds();
    } else if (acceptWord("REFUSE")) {
        expectWord("CONNECTIONS");
        s.kind = SandboxStatement::Kind::RefuseConnections;
        s.milliseconds = milliseconds();
    } else if (acceptWord("DAMAGE")) {
        expectWord("DATABASE");
        s.kind = SandboxStatement::Kind::DamageDatabase;
        s.database = parseNameOrString();
    } else if (acceptWord("VOLUME")) {
        expectWord("FREE");
        s.kind = SandboxStatement::Kind::VolumeFree;
        s.bytes = parseInteger();
    } else if (acceptWord("CLEAR")) {
        s.kind = SandboxStatement::Kind::Clear;
    } else {
        failHere();
    }
    return s;
}

} // namespace sandbox::sql
