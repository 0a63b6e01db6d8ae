// CREATE / DROP / ALTER.
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

namespace sandbox::sql {

std::vector<FileSpec> Parser::parseFileSpecs()
{
    std::vector<FileSpec> specs;
    do {
        expectSymbol("(");
        FileSpec fileSpec;
        do {
            const Token& key = peek();
            if (key.isWord("NAME")) {
                next();
                expectSymbol("=");
                fileSpec.logicalName = parseNameOrString();
            } else if (key.isWord("FILENAME")) {
                next();
                expectSymbol("=");
                fileSpec.fileName = parseString();
            } else if (key.isWord("SIZE")) {
                next();
                expectSymbol("=");
                const int64_t kb = parseInteger();
                int64_t factor = 1024; // MB unless said otherwise
                if (acceptWord("KB"))
                    factor = 1;
                else if (acceptWord("GB"))
                    factor = 1024 * 1024;
                else if (acceptWord("TB"))
                    factor = int64_t{1024} * 1024 * 1024;
                else
                    acceptWord("MB");
                if (kb < 0 || kb > (int64_t{1} << 40) / factor)
                    failHere();
                fileSpec.sizeKb = kb * factor;
            } else if (key.isWord("MAXSIZE") || key.isWord("FILEGROWTH") || key.isWord("NEWNAME")) {
                next();
                expectSymbol("=");
                if (peek().isSymbol(",") || peek().isSymbol(")"))
                    failHere();
                while (!peek().isSymbol(",") && !peek().isSymbol(")")) {
                    if (atEnd())
                        failHere();
                    next();
                }
            } else {
                failHere();
            }
        } while (acceptSymbol(","));
        expectSymbol(")");
        specs.push_back(std::move(fileSpec));
    } while (acceptSymbol(","));
    return specs;
}

StatementNode Parser::parseCreateDatabase()
{
    std::string name = parseName();
    std::vector<FileSpec> dataFiles;
    std::vector<FileSpec> logFiles;
    std::optional<std::string> collation;
    if (acceptWord("ON")) {
        acceptWord("PRIMARY");
        dataFiles = parseFileSpecs();
    }
    if (acceptWord("LOG")) {
        expectWord("ON");
        logFiles = parseFileSpecs();
    }
    if (acceptWord("COLLATE"))
        collation = parseName();
    if (acceptWord("FOR")) {
        AttachDatabaseStatement attach;
        attach.database = name;
        attach.dataFiles = std::move(dataFiles);
        attach.logFiles = std::move(logFiles);
        if (acceptWord("ATTACH_REBUILD_LOG")) {
            attach.rebuildLog = true;
        } else {
            expectWord("ATTACH");
            if (acceptWord("WITH")) {
                do {
                    if (!peek().isName())
                        failHere();
                    next();
                } while (acceptSymbol(","));
            }
        }
        if (collation)
            throw SqlError(1812, 16, 1,
                           "CREATE DATABASE failed. COLLATE clause cannot be used with the FOR "
                           "ATTACH option.");
        if (attach.dataFiles.empty())
            throw errors::primaryFileRequired();
        return attach;
    }
    CreateDatabaseStatement s;
    s.name = std::move(name);
    s.dataFiles = std::move(dataFiles);
    s.logFiles = std::move(logFiles);
    s.collation = std::move(collation);
    return s;
}

StatementNode Parser::parseCreateTable()
{
    CreateTableStatement s;
    s.table = parseObjectName();
    expectSymbol("(");
    do {
        if (peek().isWord("CONSTRAINT") || peek().isWord("PRIMARY") || peek().isWord("UNIQUE")) {
            std::string name;
            if (acceptWord("CONSTRAINT"))
                name = parseName();
            s.constraints.push_back(parseKeyConstraint(std::move(name)));
            continue;
        }
        ColumnSpec col;
        col.name = parseName();
        col.type = parseType();
        for (;;) {
            if (acceptWord("IDENTITY")) {
                col.identity = true;
                if (acceptSymbol("(")) {
                    col.identitySeed = parseInteger();
                    expectSymbol(",");
                    col.identityIncrement = parseInteger();
                    expectSymbol(")");
                }
            } else if (acceptWord("NOT")) {
                expectWord("NULL");
                col.nullable = false;
            } else if (acceptWord("NULL")) {
                col.nullable = true;
            } else if (acceptWord("CONSTRAINT")) {
                col.constraintName = parseName();
            } else if (acceptWord("PRIMARY")) {
                expectWord("KEY");
                col.primaryKey = true;
                if (acceptWord("CLUSTERED"))
                    col.clustered = true;
                else if (acceptWord("NONCLUSTERED"))
                    col.clustered = false;
            } else if (acceptWord("UNIQUE")) {
                col.unique = true;
                if (!acceptWord("CLUSTERED"))
                    acceptWord("NONCLUSTERED");
            } else if (acceptWord("DEFAULT")) {
                col.defaultValue = parseUnary();
            } else if (acceptWord("COLLATE")) {
                parseName();
            } else {
                break;
            }
        }
        s.columns.push_back(std::move(col));
    } while (acceptSymbol(","));
    expectSymbol(")");
    if (acceptWord("ON"))
        parseName(); // filegroup
    if (acceptWord("TEXTIMAGE_ON")) {
        parseName(); // the filegroup of text, ntext, image and (max) values
        s.textImageOn = true;
    }
    return s;
}

StatementNode Parser::parseCreate()
{
    expectWord("CREATE");
    if (acceptWord("DATABASE"))
        return parseCreateDatabase();
    if (acceptWord("SCHEMA")) {
        CreateSchemaStatement s{parseName()};
        if (acceptWord("AUTHORIZATION"))
            parseName();
        return s;
    }
    if (acceptWord("USER")) {
        CreateUserStatement s;
        s.name = parseName();
        if (acceptWord("FOR") || acceptWord("FROM")) {
            expectWord("LOGIN");
            s.login = parseName();
        } else if (acceptWord("WITHOUT")) {
            expectWord("LOGIN");
            s.withoutLogin = true;
        }
        if (acceptWord("WITH")) {
            expectWord("DEFAULT_SCHEMA");
            expectSymbol("=");
            s.defaultSchema = parseName();
        }
        if (s.login.empty() && !s.withoutLogin)
            s.login = s.name;
        return s;
    }
    if (acceptWord("TABLE"))
        return parseCreateTable();
    CreateIndexStatement s;
    if (acceptWord("UNIQUE"))
        s.unique = true;
    if (acceptWord("CLUSTERED"))
        s.clustered = true;
    else
        acceptWord("NONCLUSTERED");
    expectWord("INDEX");
    s.name = parseName();
    expectWord("ON");
    s.table = parseObjectName();
    expectSymbol("(");
    do {
        s.columns.push_back(parseName());
        if (!acceptWord("ASC"))
            acceptWord("DESC");
    } while (acceptSymbol(","));
    expectSymbol(")");
    if (acceptWord("WITH")) {
        expectSymbol("(");
        skipToClosingParenthesis();
    }
    return s;
}

StatementNode Parser::parseDrop()
{
    expectWord("DROP");
    if (acceptWord("DATABASE")) {
        DropDatabaseStatement s;
        if (peek().isWord("IF") && peek(1).isWord("EXISTS")) {
            next();
            next();
            s.ifExists = true;
        }
        do {
            s.names.push_back(parseName());
        } while (acceptSymbol(","));
        return s;
    }
    if (acceptWord("USER"))
        return DropUserStatement{parseName()};
    expectWord("TABLE");
    DropTableStatement s;
    if (peek().isWord("IF") && peek(1).isWord("EXISTS")) {
        next();
        next();
        s.ifExists = true;
    }
    do {
        s.tables.push_back(parseObjectName());
    } while (acceptSymbol(","));
    return s;
}

StatementNode Parser::parseAlter()
{
    expectWord("ALTER");
    if (peek().isWord("TABLE"))
        return parseAlterTable();
    if (acceptWord("DATABASE")) {
        AlterDatabaseStatement s;
        s.name = parseName();
        expectWord("SET");
        while (!atEnd() && !peek().isSymbol(";") && !startsStatement(peek())) {
            if (peek().isWord("WITH")) {
                // WITH ROLLBACK IMMEDIATE | ROLLBACK AFTER n [SECONDS] | NO_WAIT
                next();
                if (acceptWord("ROLLBACK")) {
                    if (acceptWord("AFTER")) {
                        s.termination = AlterDatabaseStatement::Termination::RollbackAfter;
                        s.rollbackAfterSeconds = static_cast<int>(parseInteger());
                        acceptWord("SECONDS");
                    } else {
                        expectWord("IMMEDIATE");
                        s.termination = AlterDatabaseStatement::Termination::RollbackImmediate;
                    }
                } else {
                    expectWord("NO_WAIT");
                    s.termination = AlterDatabaseStatement::Termination::NoWait;
                }
                continue;
            }
            const Token& t = next();
            // Only the options the sandbox carries out are taken: any other word is refused as
            // SQL Server refuses one outside its grammar (102), so none is silently ignored.
            const std::string word = text::upperAscii(t.text);
            const bool accepted =
                t.kind == Token::Kind::Identifier &&
                (s.words.empty() ? (word == "SINGLE_USER" || word == "RESTRICTED_USER" ||
                                    word == "MULTI_USER" || word == "OFFLINE" || word == "ONLINE" ||
                                    word == "RECOVERY")
                                 : (s.words.size() == 1 && s.words.front() == "RECOVERY" &&
                                    (word == "FULL" || word == "SIMPLE" || word == "BULK_LOGGED")));
            if (!accepted)
                fail(t);
            s.words.push_back(word);
        }
        if (s.words.empty() || (s.words.front() == "RECOVERY" && s.words.size() != 2))
            failHere();
        return s;
    }
    expectWord("INDEX");
    AlterIndexStatement s;
    if (acceptWord("ALL")) {
        s.all = true;
    } else {
        s.all = false;
        s.indexName = parseName();
    }
    expectWord("ON");
    s.table = parseObjectName();
    if (acceptWord("REBUILD")) {
        s.action = AlterIndexStatement::Action::Rebuild;
        if (acceptWord("PARTITION")) {
            expectSymbol("=");
            expectWord("ALL");
        }
    } else if (acceptWord("REORGANIZE")) {
        s.action = AlterIndexStatement::Action::Reorganize;
    } else if (acceptWord("DISABLE")) {
        s.action = AlterIndexStatement::Action::Disable;
    } else {
        failHere();
    }
    if (acceptWord("WITH")) {
        expectSymbol("(");
        do {
            if (!peek().isName())
                failHere();
            std::string key = text::upperAscii(next().text);
            std::string value;
            if (acceptSymbol("=")) {
                if (atEnd())
                    failHere();
                value = next().text;
                if (peek().kind == Token::Kind::Identifier && !peek().isSymbol(",") &&
                    !peek().isSymbol(")") && (text::upperAscii(peek().text) == "MINUTES"))
                    value += " " + next().text;
            }
            s.options.emplace_back(std::move(key), std::move(value));
        } while (acceptSymbol(","));
        expectSymbol(")");
    }
    return s;
}

} // namespace sandbox::sql
