#pragma once
// Parsed statements. The parser (sql/parser.h) turns a whole batch into a vector<Statement>
// before anything runs. Names are UTF-8 with their delimiters removed ([a]]b] -> a]b); string
// literals are UTF-8 with doubled apostrophes undone.

#include "engine/api/engine_api.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sandbox::sql {

// ---------------------------------------------------------------- names, types, expressions

// A one- to three-part object name as written ([db].[schema].[object]); missing parts are empty.
// A four-part name's server part is dropped.
struct ObjectName
{
    std::string database;
    std::string schema;
    std::string name;
    std::string display() const; // the parts joined by '.', as SQL Server prints it in 208
};

// A declared type: CREATE TABLE columns and CAST/CONVERT targets.
struct TypeSpec
{
    std::string name;   // lower case: int, nvarchar, decimal, ...
    int length = 0;     // 0 = not given, -1 = MAX
    int precision = -1; // -1 = not given
    int scale = -1;
};

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;
struct SelectStatement;

struct Expr
{
    enum class Kind
    {
        Literal,  // value + literalType
        Column,   // names: [qualifier..., column]
        Global,   // @@SERVERNAME ... : name upper case without @@
        Variable, // @x: a parameterised batch binds it, otherwise 137
        Function, // name upper case, args; COUNT(*) has star = true
        Unary,    // op: "-", "+", "NOT", "~"
        Binary,   // op: + - * / % = <> < > <= >= AND OR
        IsNull,   // args[0] IS [NOT] NULL
        Like,     // args[0] [NOT] LIKE args[1]
        InList,   // args[0] [NOT] IN (args[1..])
        Between,  // args[0] [NOT] BETWEEN args[1] AND args[2]
        Cast,     // CAST(args[0] AS castType) / CONVERT(castType, args[0])
        Case,     // CASE [args[0] when operand] WHEN .. THEN .. [ELSE] END: see caseHasOperand
        Exists,   // [NOT] EXISTS (subquery): negated for NOT
    };
    Kind kind = Kind::Literal;
    Value literal;
    SqlType literalType =
        SqlType::Int;            // for literals: Int, BigInt, Decimal, Float, NVarChar, VarBinary
    bool literalUnicode = false; // N'...'
    int literalPrecision = 0;
    int literalScale = 0;
    std::vector<std::string> names;
    std::string op;
    std::vector<ExprPtr> args;
    bool negated = false;
    bool star = false;
    bool distinct = false; // COUNT(DISTINCT x)
    bool caseHasOperand = false;
    bool caseHasElse = false; // CASE: args = [operand?] (when, then)* [else]
    TypeSpec castType;
    std::string sourceText; // the expression as written, for unnamed result columns and messages
    std::shared_ptr<const SelectStatement> subquery; // Exists
};

// ---------------------------------------------------------------- data statements

struct SelectItem
{
    ExprPtr expr; // null for * / t.*
    bool star = false;
    std::string qualifier; // t in t.*
    std::string alias;     // AS alias, alias = expr, or expr alias
    std::string variable;  // SELECT @v = expr: an assignment, not a result column
};

struct TableRef
{
    ObjectName name;
    std::string alias;
    // A table-valued function call, e.g. sys.dm_os_volume_stats(DB_ID(), 1).
    bool isFunctionCall = false;
    std::vector<ExprPtr> arguments;
};

struct Join
{
    enum class Kind
    {
        Inner,
        Left,
        Cross,
        CrossApply, // CROSS APPLY f(outer columns): f's rows for each row so far
        OuterApply  // OUTER APPLY: the same, and a row of NULLs where f has none
    } kind = Kind::Inner;
    TableRef table;
    ExprPtr on;
};

struct OrderItem
{
    ExprPtr expr;
    bool descending = false;
};

struct SelectStatement
{
    bool distinct = false;
    ExprPtr top; // TOP n / TOP (n)
    std::vector<SelectItem> items;
    std::optional<TableRef> from;
    std::vector<Join> joins;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    std::vector<OrderItem> orderBy;
    std::optional<ObjectName>
        into; // SELECT ... INTO t: a new table of the result (select_into.cpp)
};

struct InsertStatement
{
    ObjectName table;
    std::vector<std::string> columns;       // empty = all non-identity columns in order
    std::vector<std::vector<ExprPtr>> rows; // VALUES (...), (...)
    std::optional<SelectStatement> select;  // INSERT ... SELECT
    bool defaultValues = false;             // DEFAULT VALUES
};

struct UpdateStatement
{
    ObjectName table;
    std::vector<std::pair<std::string, ExprPtr>> assignments;
    ExprPtr where;
};

struct DeleteStatement
{
    ObjectName table;
    ExprPtr where;
};

// ---------------------------------------------------------------- definition statements

struct FileSpec
{
    std::optional<std::string> logicalName; // NAME = ...
    std::optional<std::string> fileName;    // FILENAME = N'...'
    std::optional<int64_t> sizeKb;          // SIZE = n [KB | MB | GB | TB], MB by default
};

// CREATE DATABASE x [ON (...) [, (...)]] [LOG ON (...)] [COLLATE c] (not FOR ATTACH)
struct CreateDatabaseStatement
{
    std::string name;
    std::vector<FileSpec> dataFiles;
    std::vector<FileSpec> logFiles;
    std::optional<std::string> collation;
};

struct DropDatabaseStatement
{
    std::vector<std::string> names;
    bool ifExists = false;
};

// ALTER DATABASE x SET <option words> [WITH ROLLBACK IMMEDIATE | ROLLBACK AFTER n | NO_WAIT]
struct AlterDatabaseStatement
{
    enum class Termination
    {
        Wait, // none given: wait for the other sessions (bounded by SET LOCK_TIMEOUT)
        RollbackImmediate,
        RollbackAfter,
        NoWait,
    };
    std::string name;
    std::vector<std::string> words; // upper case, '=' included, e.g. RECOVERY SIMPLE
    Termination termination = Termination::Wait;
    int rollbackAfterSeconds = 0;
};

struct CreateSchemaStatement
{
    std::string name;
};

// CREATE USER name [FOR | FROM LOGIN login] / DROP USER name
struct CreateUserStatement
{
    std::string name;
    std::string login; // the user's own name when no LOGIN is given, empty WITHOUT LOGIN
    bool withoutLogin = false;
    std::string defaultSchema; // WITH DEFAULT_SCHEMA = s; empty: dbo
};

struct DropUserStatement
{
    std::string name;
};

// GRANT CONNECT TO u | REVOKE CONNECT FROM u | DENY CONNECT TO u: who may enter the database.
struct ConnectPermissionStatement
{
    enum class Action
    {
        Grant,
        Revoke,
        Deny
    } action = Action::Grant;
    std::vector<std::string> principals;
};

struct ColumnSpec
{
    std::string name;
    TypeSpec type;
    std::optional<bool> nullable; // NULL / NOT NULL as written
    bool identity = false;
    int64_t identitySeed = 1;
    int64_t identityIncrement = 1;
    ExprPtr defaultValue;
    bool primaryKey = false; // column constraint
    bool unique = false;
    std::optional<bool> clustered; // PRIMARY KEY CLUSTERED / NONCLUSTERED
    std::string constraintName;    // CONSTRAINT name PRIMARY KEY
};

struct TableConstraint
{
    std::string name; // may be empty
    bool primaryKey = false;
    bool unique = false;
    std::optional<bool> clustered;
    std::vector<std::string> columns;
};

struct CreateTableStatement
{
    ObjectName table;
    std::vector<ColumnSpec> columns;
    std::vector<TableConstraint> constraints;
    bool textImageOn = false; // TEXTIMAGE_ON filegroup: needs a large-value column (1709)
};

struct DropTableStatement
{
    std::vector<ObjectName> tables;
    bool ifExists = false;
};

// ALTER TABLE t [WITH CHECK | NOCHECK] ADD [CONSTRAINT n] PRIMARY KEY | UNIQUE (...) [, ...]
// and ADD [CONSTRAINT n] DEFAULT expr FOR column, as script generators write them.
struct DefaultConstraint
{
    std::string name; // not kept
    std::string column;
    ExprPtr value;
};

struct AlterTableStatement
{
    ObjectName table;
    std::vector<TableConstraint> keys;
    std::vector<DefaultConstraint> defaults;
};

struct CreateIndexStatement
{
    std::string name;
    ObjectName table;
    std::vector<std::string> columns;
    bool unique = false;
    bool clustered = false;
};

// ---------------------------------------------------------------- session statements

struct UseStatement
{
    std::string database;
};

// SET option[, option...] {ON | OFF | value}
struct SetStatement
{
    std::vector<std::string> options; // upper case
    std::string value;                // upper case ON/OFF, or the value as written
    std::optional<int64_t> number;    // SET LOCK_TIMEOUT n: the milliseconds
};

struct PrintStatement
{
    ExprPtr message;
};

struct WaitForStatement // WAITFOR DELAY 'hh:mm:ss[.mmm]'
{
    int64_t milliseconds = 0;
};

// BEGIN TRAN / COMMIT / ROLLBACK: accepted, every statement commits on its own.
struct TransactionStatement
{
    enum class Kind
    {
        Begin,
        Commit,
        Rollback
    } kind = Kind::Begin;
};

struct ExecArgument
{
    std::string name; // @dbname, or empty for a positional argument
    ExprPtr value;
    bool output = false; // OUTPUT / OUT: the variable given takes the parameter's final value
};

// DECLARE @a type [= value] [, ...] (variables.cpp)
struct VariableDeclaration
{
    std::string name; // with '@', as written
    TypeSpec type;
    ExprPtr initialValue; // may be null
};

struct DeclareStatement
{
    std::vector<VariableDeclaration> variables;
};

// SET @v = expr, SET @v += expr, ...
struct SetVariableStatement
{
    std::string name;
    std::string op; // "=" or the compound operator's arithmetic part ("+", "-", ...)
    ExprPtr value;
};

// EXEC[UTE] proc args, or a bare procedure name as the first statement of a batch.
struct ExecStatement
{
    std::string returnVariable; // EXEC @status = proc: takes the return status
    ExprPtr dynamicText;        // EXEC (N'...' + @v): the text runs as a batch of its own
    ObjectName procedure;
    std::vector<ExecArgument> arguments;
};

// The test-only SANDBOX control statements.
struct SandboxStatement
{
    enum class Kind
    {
        FailNext,
        Delay,
        DropNext,
        LoseAnswerNext,
        LoginDelay,
        RefuseConnections,
        DamageDatabase,
        VolumeFree,
        Clear
    };
    Kind kind = Kind::Clear;
    std::string pattern; // FailNext, Delay, DropNext, LoseAnswerNext
    int32_t number = 50000;
    uint8_t severity = 16;
    std::string message;  // FailNext
    int milliseconds = 0; // Delay, LoginDelay, RefuseConnections
    std::string database; // DamageDatabase
    int64_t bytes = 0;    // VolumeFree
};

// ---------------------------------------------------------------- control of flow

struct Block; // statements in order (below, after Statement)
using BlockPtr = std::shared_ptr<const Block>;

// IF condition statement [ELSE statement]; each branch a single statement or BEGIN ... END.
struct IfStatement
{
    ExprPtr condition;
    BlockPtr then;
    BlockPtr otherwise; // null without ELSE
};

// BEGIN ... END
struct BlockStatement
{
    BlockPtr body;
};

// RAISERROR ({msg_id | msg_str | @var}, severity, state [, argument ...]) [WITH option, ...]
struct RaiserrorStatement
{
    ExprPtr message;
    ExprPtr severity;
    ExprPtr state;
    std::vector<ExprPtr> arguments;
    bool withLog = false;
    bool withNowait = false;
    bool withSetError = false;
};

// THROW number, message, state (the re-throw form without arguments needs a CATCH block).
struct ThrowStatement
{
    ExprPtr number;
    ExprPtr message;
    ExprPtr state;
};

// ---------------------------------------------------------------- maintenance statements
// Parsed here, executed by sandbox/engine/maintenance (see maintenance.h).

// BLOCKSIZE / BUFFERCOUNT / MAXTRANSFERSIZE = n: checked against SQL Server's ranges, else unused.
struct TransferOptions
{
    std::optional<int64_t> blockSize;
    std::optional<int64_t> bufferCount;
    std::optional<int64_t> maxTransferSize;
};

// BACKUP DATABASE x TO DISK = N'...' [, DISK = N'...'] [WITH ...]
struct BackupStatement
{
    std::string database;
    bool log = false;               // BACKUP LOG
    std::vector<std::string> disks; // paths as written
    bool init = false;              // INIT; NOINIT (the default) appends
    bool format = false;            // FORMAT (implies SKIP)
    bool skip = false;
    bool checksum = false;
    bool copyOnly = false;
    bool differential = false;
    std::optional<int> stats;        // STATS -> 10, STATS = n -> n, absent -> nullopt
    std::optional<std::string> name; // NAME = N'...'
    std::optional<std::string> description;
    // MEDIANAME / MEDIADESCRIPTION: written by FORMAT or on new media; MEDIANAME is checked
    // against existing media otherwise.
    std::optional<std::string> mediaName;
    std::optional<std::string> mediaDescription;
    TransferOptions transfer;
    std::vector<std::string>
        otherOptions; // accepted and ignored (upper case): NOREWIND, NOUNLOAD, ...
};

struct MoveClause
{
    std::string logicalName;
    std::string physicalName;
};

// RESTORE DATABASE x FROM DISK = N'...' [WITH ...]
struct RestoreStatement
{
    std::string database;
    std::vector<std::string> disks;
    int64_t file = 1;              // FILE = n
    std::vector<MoveClause> moves; // MOVE N'logical' TO N'physical'
    bool replace = false;
    bool recovery = true;         // NORECOVERY sets false
    std::optional<bool> checksum; // CHECKSUM / NO_CHECKSUM; absent: checked when present
    std::optional<int> stats;
    std::optional<std::string> mediaName; // MEDIANAME: must be the media's
    TransferOptions transfer;
    std::vector<std::string> otherOptions;
};

// RESTORE FILELISTONLY | HEADERONLY | VERIFYONLY | LABELONLY FROM DISK = N'...' [WITH ...]
struct RestoreInfoStatement
{
    enum class Kind
    {
        FileListOnly,
        HeaderOnly,
        VerifyOnly,
        LabelOnly
    } kind = Kind::FileListOnly;
    std::vector<std::string> disks;
    std::optional<int64_t> file;   // absent: HEADERONLY lists all sets, the others use set 1
    std::vector<MoveClause> moves; // VERIFYONLY
    std::optional<bool> checksum;  // CHECKSUM / NO_CHECKSUM; absent: checked when present
    std::optional<int> stats;
    std::optional<std::string> mediaName;
    TransferOptions transfer;
    std::vector<std::string> otherOptions;
};

// CREATE DATABASE x ON (FILENAME = N'...') [, (...)] [LOG ON (...)] FOR ATTACH | FOR
// ATTACH_REBUILD_LOG, and EXEC sp_attach_db @dbname = N'x', @filename1 = N'...' [, ...]
// (fromProcedure = true).
struct AttachDatabaseStatement
{
    std::string database;
    std::vector<FileSpec> dataFiles; // in the order written (the first is the primary file)
    std::vector<FileSpec> logFiles;  // LOG ON (...); sp_attach_db puts all its files in dataFiles
    bool rebuildLog = false;         // FOR ATTACH_REBUILD_LOG
    bool fromProcedure = false;
};

// ALTER INDEX {ALL | name} ON [db.][schema.]table {REBUILD [WITH (...)] | REORGANIZE | DISABLE}
struct AlterIndexStatement
{
    bool all = true;
    std::string indexName; // when !all
    ObjectName table;
    enum class Action
    {
        Rebuild,
        Reorganize,
        Disable
    } action = Action::Rebuild;
    std::vector<std::pair<std::string, std::string>>
        options; // WITH (FILLFACTOR = 80, ...): upper-case name, value as written
};

// A DBCC database argument: a name (N'x', 'x', [x], x), a database id, or absent / 0 = current.
struct DatabaseTarget
{
    std::optional<std::string> name;
    std::optional<int64_t> id;
    bool isCurrent() const { return !name && (!id || *id == 0); }
};

// DBCC SHRINKDATABASE (x [, target_percent [, NOTRUNCATE | TRUNCATEONLY]]) [WITH NO_INFOMSGS]
struct DbccShrinkDatabaseStatement
{
    DatabaseTarget target;
    std::optional<int> targetPercent;
    bool noTruncate = false;
    bool truncateOnly = false;
    bool noInfoMsgs = false;
};

// DBCC CHECKCATALOG [(x)] [WITH NO_INFOMSGS]
struct DbccCheckCatalogStatement
{
    DatabaseTarget target;
    bool noInfoMsgs = false;
};

// DBCC DBREINDEX (N'[schema.]table' [, index_name [, fillfactor]]) [WITH NO_INFOMSGS]
struct DbccDbReindexStatement
{
    std::string table;     // as given in the string, e.g. "dbo.Orders"
    std::string indexName; // empty or " " = all
    std::optional<int> fillFactor;
    bool noInfoMsgs = false;
};

// DBCC CHECKDB [(x [, NOINDEX | REPAIR_...])] [WITH NO_INFOMSGS, ...]
struct DbccCheckDbStatement
{
    DatabaseTarget target;
    bool noInfoMsgs = false;
};

// Any other DBCC command: 2526 at run time, except USEROPTIONS (the session's SET options).
struct DbccOtherStatement
{
    std::string command; // upper case
    bool noInfoMsgs = false;
};

// CHECKPOINT [duration]
struct CheckpointStatement
{
    std::optional<int> durationSeconds;
};

// ---------------------------------------------------------------- the statement

using StatementNode = std::variant<
    SelectStatement, InsertStatement, UpdateStatement, DeleteStatement, CreateDatabaseStatement,
    DropDatabaseStatement, AlterDatabaseStatement, CreateSchemaStatement, CreateUserStatement,
    DropUserStatement, ConnectPermissionStatement, CreateTableStatement, DropTableStatement,
    CreateIndexStatement, UseStatement, SetStatement, PrintStatement, WaitForStatement,
    TransactionStatement, ExecStatement, SandboxStatement, BackupStatement, RestoreStatement,
    RestoreInfoStatement, AttachDatabaseStatement, AlterIndexStatement, DbccShrinkDatabaseStatement,
    DbccCheckCatalogStatement, DbccCheckDbStatement, DbccDbReindexStatement, DbccOtherStatement,
    CheckpointStatement, DeclareStatement, SetVariableStatement, IfStatement, BlockStatement,
    RaiserrorStatement, ThrowStatement, AlterTableStatement>;

struct Statement
{
    StatementNode node;
    std::string text; // the statement's source text, trimmed, without the ';'
    int line = 1;     // line of its first token within the batch
};

struct Block
{
    std::vector<Statement> statements;
};

} // namespace sandbox::sql
