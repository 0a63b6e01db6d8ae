// BACKUP, RESTORE and DBCC.
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

#include <algorithm>

namespace sandbox::sql {

namespace {
// key [= value] for the options nobody interprets; keeps them visible as "KEY" or "KEY=value".
std::string genericOption(Parser& p)
{
    if (p.peek().kind != Token::Kind::Identifier)
        p.failHere();
    std::string key = text::upperAscii(p.next().text);
    if (p.acceptSymbol("=")) {
        const Token& v = p.peek();
        if (v.kind == Token::Kind::End || v.kind == Token::Kind::Symbol)
            p.failHere();
        key += "=" + p.next().text;
    }
    return key;
}

std::optional<int> parseStats(Parser& p)
{
    if (p.acceptSymbol("="))
        return static_cast<int>(p.parseInteger());
    return 10;
}

// BLOCKSIZE / BUFFERCOUNT / MAXTRANSFERSIZE = n, which BACKUP and every RESTORE form take.
bool parseTransferOption(Parser& p, TransferOptions& transfer)
{
    const Token& t = p.peek();
    std::optional<int64_t>* value = t.isWord("BLOCKSIZE")         ? &transfer.blockSize
                                    : t.isWord("BUFFERCOUNT")     ? &transfer.bufferCount
                                    : t.isWord("MAXTRANSFERSIZE") ? &transfer.maxTransferSize
                                                                  : nullptr;
    if (!value)
        return false;
    p.next();
    p.expectSymbol("=");
    *value = p.parseInteger();
    return true;
}

// FILE = n, MOVE N'logical' TO N'physical' and STATS [= n], which every RESTORE form takes.
// False when the next token starts none of them.
// NAME, DESCRIPTION, MEDIANAME, MEDIADESCRIPTION = text: where BACKUP keeps it, else nullptr.
std::optional<std::string>* textOption(const Token& t, BackupStatement& s)
{
    return t.isWord("NAME")               ? &s.name
           : t.isWord("DESCRIPTION")      ? &s.description
           : t.isWord("MEDIANAME")        ? &s.mediaName
           : t.isWord("MEDIADESCRIPTION") ? &s.mediaDescription
                                          : nullptr;
}

template <class Restore> bool parseSharedRestoreOption(Parser& p, Restore& s)
{
    const Token& t = p.peek();
    if (t.isWord("FILE")) {
        p.next();
        p.expectSymbol("=");
        s.file = p.parseInteger();
    } else if (t.isWord("MOVE")) {
        p.next();
        MoveClause move;
        move.logicalName = p.parseString();
        p.expectWord("TO");
        move.physicalName = p.parseString();
        s.moves.push_back(std::move(move));
    } else if (t.isWord("STATS")) {
        p.next();
        s.stats = parseStats(p);
    } else if (t.isWord("CHECKSUM")) {
        p.next();
        s.checksum = true;
    } else if (t.isWord("NO_CHECKSUM")) {
        p.next();
        s.checksum = false;
    } else if (t.isWord("MEDIANAME")) {
        p.next();
        p.expectSymbol("=");
        s.mediaName = p.parseNameOrString();
    } else {
        return parseTransferOption(p, s.transfer);
    }
    return true;
}

DatabaseTarget parseTarget(Parser& p)
{
    DatabaseTarget target;
    const Token& t = p.peek();
    if (t.kind == Token::Kind::Number) {
        target.id = p.parseInteger();
    } else {
        target.name = p.parseNameOrString();
    }
    return target;
}

bool parseDbccWith(Parser& p)
{
    bool noInfoMsgs = false;
    if (p.acceptWord("WITH")) {
        do {
            if (p.peek().kind != Token::Kind::Identifier)
                p.failHere();
            noInfoMsgs = noInfoMsgs || p.peek().isWord("NO_INFOMSGS");
            p.next();
        } while (p.acceptSymbol(","));
    }
    return noInfoMsgs;
}
} // namespace

std::vector<std::string> Parser::parseDisks()
{
    std::vector<std::string> disks;
    do {
        expectWord("DISK");
        expectSymbol("=");
        disks.push_back(parseString());
    } while (peek().isSymbol(",") && peek(1).isWord("DISK") && acceptSymbol(","));
    return disks;
}

StatementNode Parser::parseBackup()
{
    expectWord("BACKUP");
    BackupStatement s;
    if (acceptWord("LOG"))
        s.log = true;
    else
        expectWord("DATABASE");
    s.database = parseName();
    expectWord("TO");
    s.disks = parseDisks();
    if (acceptWord("WITH")) {
        // An option and its opposite in one statement: 3031, before anything runs.
        std::vector<std::string> seen;
        const auto conflicts = [&](const Token& t) {
            static const std::pair<const char*, const char*> opposites[] = {
                {"INIT", "NOINIT"},
                {"FORMAT", "NOFORMAT"},
                {"SKIP", "NOSKIP"},
                {"CHECKSUM", "NO_CHECKSUM"}};
            const std::string word = text::upperAscii(t.text);
            for (const auto& [a, b] : opposites) {
                const std::string other = word == a ? b : word == b ? a : "";
                if (!other.empty() && std::find(seen.begin(), seen.end(), other) != seen.end())
                    throw SqlError(3031, 16, 1,
                                   "Option '" + text::lowerAscii(word) +
                                       "' conflicts with option(s) '" + text::lowerAscii(other) +
                                       "'. Remove the conflicting option and reissue the "
                                       "statement.");
            }
            seen.push_back(word);
        };
        do {
            const Token& t = peek();
            if (t.kind == Token::Kind::Identifier)
                conflicts(t);
            if (t.isWord("INIT")) {
                next();
                s.init = true;
            } else if (t.isWord("NOINIT")) {
                next();
                s.init = false;
            } else if (t.isWord("FORMAT")) {
                next();
                s.format = true;
                s.skip = true;
            } else if (t.isWord("NOFORMAT")) {
                next();
                s.format = false;
            } else if (t.isWord("SKIP")) {
                next();
                s.skip = true;
            } else if (t.isWord("NOSKIP")) {
                next();
                s.skip = false;
            } else if (t.isWord("CHECKSUM")) {
                next();
                s.checksum = true;
            } else if (t.isWord("NO_CHECKSUM")) {
                next();
                s.checksum = false;
            } else if (t.isWord("COPY_ONLY")) {
                next();
                s.copyOnly = true;
            } else if (t.isWord("DIFFERENTIAL")) {
                next();
                s.differential = true;
            } else if (t.isWord("STATS")) {
                next();
                s.stats = parseStats(*this);
            } else if (std::optional<std::string>* text = textOption(t, s)) {
                next();
                expectSymbol("=");
                *text = parseNameOrString();
            } else if (parseTransferOption(*this, s.transfer)) {
            } else {
                s.otherOptions.push_back(genericOption(*this));
            }
        } while (acceptSymbol(","));
    }
    return s;
}

StatementNode Parser::parseRestore()
{
    expectWord("RESTORE");
    std::optional<RestoreInfoStatement::Kind> info;
    if (acceptWord("FILELISTONLY"))
        info = RestoreInfoStatement::Kind::FileListOnly;
    else if (acceptWord("HEADERONLY"))
        info = RestoreInfoStatement::Kind::HeaderOnly;
    else if (acceptWord("VERIFYONLY"))
        info = RestoreInfoStatement::Kind::VerifyOnly;
    else if (acceptWord("LABELONLY"))
        info = RestoreInfoStatement::Kind::LabelOnly;
    if (info) {
        RestoreInfoStatement s;
        s.kind = *info;
        expectWord("FROM");
        s.disks = parseDisks();
        if (acceptWord("WITH")) {
            do {
                if (!parseSharedRestoreOption(*this, s))
                    s.otherOptions.push_back(genericOption(*this));
            } while (acceptSymbol(","));
        }
        return s;
    }
    expectWord("DATABASE");
    RestoreStatement s;
    s.database = parseName();
    // Without FROM: RESTORE DATABASE d WITH RECOVERY, which only recovers.
    if (acceptWord("FROM"))
        s.disks = parseDisks();
    if (acceptWord("WITH")) {
        do {
            if (parseSharedRestoreOption(*this, s))
                continue;
            const Token& t = peek();
            if (t.isWord("REPLACE")) {
                next();
                s.replace = true;
            } else if (t.isWord("RECOVERY")) {
                next();
                s.recovery = true;
            } else if (t.isWord("NORECOVERY")) {
                next();
                s.recovery = false;
            } else {
                s.otherOptions.push_back(genericOption(*this));
            }
        } while (acceptSymbol(","));
    }
    return s;
}

StatementNode Parser::parseDbcc()
{
    expectWord("DBCC");
    if (peek().kind != Token::Kind::Identifier)
        failHere();
    const std::string command = text::upperAscii(next().text);
    if (command == "SHRINKDATABASE") {
        DbccShrinkDatabaseStatement s;
        expectSymbol("(");
        s.target = parseTarget(*this);
        if (acceptSymbol(",")) {
            if (peek().kind == Token::Kind::Number) {
                s.targetPercent = static_cast<int>(parseInteger());
                if (acceptSymbol(",")) {
                    if (acceptWord("NOTRUNCATE"))
                        s.noTruncate = true;
                    else if (acceptWord("TRUNCATEONLY"))
                        s.truncateOnly = true;
                    else
                        failHere();
                }
            } else if (acceptWord("NOTRUNCATE")) {
                s.noTruncate = true;
            } else if (acceptWord("TRUNCATEONLY")) {
                s.truncateOnly = true;
            } else {
                failHere();
            }
        }
        expectSymbol(")");
        s.noInfoMsgs = parseDbccWith(*this);
        return s;
    }
    if (command == "CHECKCATALOG") {
        DbccCheckCatalogStatement s;
        if (acceptSymbol("(")) {
            s.target = parseTarget(*this);
            expectSymbol(")");
        }
        s.noInfoMsgs = parseDbccWith(*this);
        return s;
    }
    if (command == "CHECKDB") {
        DbccCheckDbStatement s;
        if (acceptSymbol("(")) {
            s.target = parseTarget(*this);
            while (acceptSymbol(",")) {
                if (peek().kind != Token::Kind::Identifier)
                    failHere();
                next(); // NOINDEX, REPAIR_...: nothing is repaired here
            }
            expectSymbol(")");
        }
        s.noInfoMsgs = parseDbccWith(*this);
        return s;
    }
    if (command == "DBREINDEX") {
        DbccDbReindexStatement s;
        expectSymbol("(");
        s.table = parseNameOrString();
        if (acceptSymbol(",")) {
            s.indexName = parseNameOrString();
            if (acceptSymbol(","))
                s.fillFactor = static_cast<int>(parseInteger());
        }
        expectSymbol(")");
        s.noInfoMsgs = parseDbccWith(*this);
        return s;
    }
    if (acceptSymbol("(")) {
        skipToClosingParenthesis();
    }
    const bool noInfoMsgs = parseDbccWith(*this);
    return DbccOtherStatement{command, noInfoMsgs};
}

} // namespace sandbox::sql
