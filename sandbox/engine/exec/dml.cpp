// SELECT (sending), INSERT, UPDATE, DELETE.
#include "engine/exec/messages.h"
#include "engine/exec/select.h"
#include "engine/exec/statements.h"
#include "engine/util/text.h"

#include <unordered_map>

namespace sandbox::exec {

using sql::Expr;

namespace {
Datum datumOf(const storage::ColumnDef& c, const Value& v)
{
    Datum d;
    d.value = v;
    d.type = c.column.type;
    d.scale = c.column.scale;
    return d;
}

std::string normalisedKey(const storage::Table& table, const storage::IndexDef& ix,
                          const storage::Row& row)
{
    std::string key;
    for (const auto& name : ix.columns) {
        const int i = table.columnIndex(name);
        const Value& v = row[static_cast<size_t>(i)];
        if (std::holds_alternative<std::monostate>(v)) {
            key += "\x01N";
        } else {
            std::string t = toText(datumOf(table.columns[static_cast<size_t>(i)], v));
            if (table.columns[static_cast<size_t>(i)].column.type == SqlType::NVarChar) {
                while (!t.empty() && t.back() == ' ')
                    t.pop_back();
                t = text::foldKey(t);
            }
            key += "\x01V" + t;
        }
        key += "\x02";
    }
    return key;
}

// Pads char/nchar/binary values to their declared length.
Value padded(const storage::ColumnDef& c, Value v)
{
    if (!c.fixedLength || c.column.maxLength <= 0)
        return v;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (c.column.type == SqlType::NVarChar) {
            const size_t n = text::utf16Length(*s);
            if (n < static_cast<size_t>(c.column.maxLength))
                s->append(static_cast<size_t>(c.column.maxLength) - n, ' ');
        } else if (s->size() < static_cast<size_t>(c.column.maxLength)) {
            s->append(static_cast<size_t>(c.column.maxLength) - s->size(), '\0');
        }
    }
    return v;
}

Value storeValue(const storage::ColumnDef& c, const Datum& d, const ResolvedTable& t)
{
    if (d.isNull()) {
        if (!c.column.nullable)
            throw errors::nullNotAllowed(c.column.name, t.fullName());
        return std::monostate{};
    }
    return padded(c, convert(d, c.column, Conversion::Store));
}

bool isDefaultMarker(const Expr& e)
{
    return e.kind == Expr::Kind::Function && e.op == "DEFAULT";
}

// Values in VALUES may not name columns (error 128).
void checkNoColumns(const Expr& e)
{
    if (e.kind == Expr::Kind::Column)
        throw messages::nameNotPermitted(e.names.back());
    for (const auto& a : e.args)
        if (a)
            checkNoColumns(*a);
}

std::string lowerName(const ResolvedTable& t)
{
    return text::lowerAscii(t.fullName());
}
} // namespace

std::string keyText(const storage::Table& table, const storage::IndexDef& ix,
                    const storage::Row& row)
{
    std::string out = "(";
    for (size_t k = 0; k < ix.columns.size(); ++k) {
        const int i = table.columnIndex(ix.columns[k]);
        const Value& v = row[static_cast<size_t>(i)];
        out += k ? ", " : "";
        out += std::holds_alternative<std::monostate>(v)
                   ? std::string("<NULL>")
                   : toText(datumOf(table.columns[static_cast<size_t>(i)], v));
    }
    return out + ")";
}

std::string duplicateKey(const storage::Table& table, const storage::IndexDef& ix)
{
    std::vector<std::string> seen;
    for (const auto& row : table.rows) {
        const std::string k = text::foldKey(keyText(table, ix, row));
        for (const auto& x : seen)
            if (x == k)
                return keyText(table, ix, row);
        seen.push_back(k);
    }
    return {};
}

void checkUniqueKeys(const storage::Table& table, const std::vector<storage::Row>& rows,
                     const std::string& schemaName, const std::vector<storage::Row>& added)
{
    for (const auto& ix : table.indexes) {
        if (!ix.unique)
            continue;
        std::unordered_map<std::string, size_t> seen;
        seen.reserve(rows.size() + added.size());
        for (size_t r = 0; r < rows.size() + added.size(); ++r) {
            const storage::Row& row = r < rows.size() ? rows[r] : added[r - rows.size()];
            const auto [it, inserted] = seen.emplace(normalisedKey(table, ix, row), r);
            if (inserted)
                continue;
            const std::string object = schemaName + "." + table.name;
            const std::string key = keyText(table, ix, row);
            if (ix.primaryKey || ix.uniqueConstraint)
                throw messages::duplicateKey(ix.primaryKey, ix.name, object, key);
            throw messages::duplicateKeyRow(object, ix.name, key);
        }
    }
}

namespace {
// Which unique indexes, over which column types: a cache built for another one is stale.
std::string uniqueSignature(const storage::Table& table)
{
    std::string out;
    for (const auto& ix : table.indexes) {
        if (!ix.unique)
            continue;
        out += ix.name + '\x01';
        for (const auto& name : ix.columns) {
            const int i = table.columnIndex(name);
            const auto& c = table.columns[static_cast<size_t>(i)].column;
            out += name + '\x02' + std::to_string(static_cast<int>(c.type)) + '.' +
                   std::to_string(c.scale) + '\x02';
        }
    }
    return out;
}

storage::UniqueKeyCache& uniqueKeysOf(storage::Table& table)
{
    auto& cache = table.uniqueKeys;
    std::string signature = uniqueSignature(table);
    if (cache.built && cache.rows == table.rows.size() && cache.signature == signature)
        return cache;
    cache = storage::UniqueKeyCache();
    cache.signature = std::move(signature);
    for (const auto& ix : table.indexes) {
        if (!ix.unique)
            continue;
        auto& keys = cache.keys.emplace_back();
        keys.reserve(table.rows.size());
        for (const auto& row : table.rows)
            keys.insert(normalisedKey(table, ix, row));
    }
    cache.rows = table.rows.size();
    cache.built = true;
    return cache;
}

// The INSERT's rows against the table's keys and each other; the keys are kept once all fit.
// The first clash, index by index in table order, is the one reported (2627 / 2601).
void checkInsertedKeys(storage::Table& table, const std::string& schemaName,
                       const std::vector<storage::Row>& added)
{
    auto& cache = uniqueKeysOf(table);
    std::vector<std::vector<std::string>> newKeys;
    size_t u = 0;
    for (const auto& ix : table.indexes) {
        if (!ix.unique)
            continue;
        const auto& existing = cache.keys[u++];
        auto& keys = newKeys.emplace_back();
        std::unordered_set<std::string> batch;
        for (const auto& row : added) {
            std::string key = normalisedKey(table, ix, row);
            if (!existing.count(key) && batch.insert(key).second) {
                keys.push_back(std::move(key));
                continue;
            }
            const std::string object = schemaName + "." + table.name;
            const std::string shown = keyText(table, ix, row);
            if (ix.primaryKey || ix.uniqueConstraint)
                throw messages::duplicateKey(ix.primaryKey, ix.name, object, shown);
            throw messages::duplicateKeyRow(object, ix.name, shown);
        }
    }
    for (size_t i = 0; i < newKeys.size(); ++i)
        for (auto& key : newKeys[i])
            cache.keys[i].insert(std::move(key));
    cache.rows += added.size();
}
} // namespace

void executeSelect(Runtime& rt, const sql::SelectStatement& s)
{
    if (s.into) {
        executeSelectInto(rt, s);
        return;
    }
    QueryResult result = runSelect(rt, s);
    if (!s.items.empty() && !s.items.front().variable.empty()) {
        // SELECT @v = ...: the variables took each row's values; no result set goes out.
        rt.ctx.setRowCount(result.rows.size());
        return;
    }
    // An outer join's NULLs in a column declared NOT NULL make it nullable.
    nullableWhereNull(result.columns, result.rows);
    applyTextSize(rt.state.options, result);
    // SET ROWCOUNT n: a SELECT stops after n rows.
    if (const int64_t limit = rt.state.options.rowCount;
        limit > 0 && result.rows.size() > static_cast<size_t>(limit))
        result.rows.resize(static_cast<size_t>(limit));
    auto& sink = rt.ctx.sink();
    sink.beginResult(result.columns);
    for (const auto& row : result.rows)
        sink.row(row);
    rt.ctx.setRowCount(result.rows.size());
}

void executeInsert(Runtime& rt, const sql::InsertStatement& s)
{
    ResolvedTable t;
    try {
        t = resolveUserTable(rt, s.table);
    } catch (const SqlError& e) {
        if (e.number() == 208 && (text::equalsIgnoreCase(s.table.schema, "sys") ||
                                  text::equalsIgnoreCase(s.table.schema, "INFORMATION_SCHEMA")))
            throw messages::adHocCatalogUpdate();
        throw;
    }
    storage::Table& table = *t.table;
    const bool identityInsert =
        !rt.state.identityInsertTable.empty() && rt.state.identityInsertTable == lowerName(t);

    // Target columns
    std::vector<int> targets;
    if (s.columns.empty()) {
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (!table.columns[i].identity || identityInsert)
                targets.push_back(static_cast<int>(i));
    } else {
        for (const auto& name : s.columns) {
            const int i = table.columnIndex(name);
            if (i < 0)
                throw errors::invalidColumn(name);
            for (int existing : targets)
                if (existing == i)
                    throw messages::columnAssignedTwice(
                        table.columns[static_cast<size_t>(i)].column.name);
            if (table.columns[static_cast<size_t>(i)].identity && !identityInsert)
                throw messages::identityInsertOff(table.name);
            targets.push_back(i);
        }
    }

    // Source rows as datums
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    std::vector<std::vector<std::optional<Datum>>> sourceRows; // nullopt = DEFAULT
    if (s.defaultValues) {
        sourceRows.emplace_back();
        targets.clear();
    } else if (s.select) {
        QueryResult q = runSelect(rt, *s.select);
        if (q.columns.size() != targets.size()) {
            if (s.columns.empty())
                throw errors::columnCountMismatch();
            throw messages::insertSelectCount(q.columns.size() < targets.size());
        }
        for (const auto& row : q.rows) {
            std::vector<std::optional<Datum>> values;
            for (size_t i = 0; i < row.size(); ++i) {
                Datum d;
                d.value = row[i];
                d.type = q.columns[i].type;
                d.scale = q.columns[i].scale;
                values.push_back(d);
            }
            sourceRows.push_back(std::move(values));
        }
    } else {
        const size_t firstWidth = s.rows.front().size();
        for (const auto& row : s.rows) {
            if (row.size() != firstWidth)
                throw messages::valuesRowLengths();
        }
        if (firstWidth != targets.size()) {
            if (s.columns.empty())
                throw errors::columnCountMismatch();
            if (firstWidth < targets.size())
                throw messages::moreColumnsThanValues();
            throw messages::fewerColumnsThanValues();
        }
        for (const auto& row : s.rows)
            for (const auto& e : row) {
                checkNoColumns(*e);
                if (!isDefaultMarker(*e))
                    ev.typeOf(*e);
            }
        for (const auto& row : s.rows) {
            std::vector<std::optional<Datum>> values;
            for (const auto& e : row)
                values.push_back(isDefaultMarker(*e) ? std::nullopt
                                                     : std::optional<Datum>(ev.eval(*e, nullptr)));
            sourceRows.push_back(std::move(values));
        }
    }

    // Build complete rows
    int64_t identityNext = table.identitySeeded ? table.identityNext : 0;
    bool identitySeeded = table.identitySeeded;
    std::optional<int64_t> lastIdentity;
    std::vector<storage::Row> newRows;
    for (const auto& source : sourceRows) {
        storage::Row row(table.columns.size());
        std::vector<bool> given(table.columns.size(), false);
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t ci = static_cast<size_t>(targets[k]);
            if (!source[k])
                continue;
            given[ci] = true;
            row[ci] = storeValue(table.columns[ci], *source[k], t);
        }
        for (size_t ci = 0; ci < table.columns.size(); ++ci) {
            const auto& c = table.columns[ci];
            if (c.identity) {
                if (!identitySeeded) {
                    identityNext = c.identity->seed;
                    identitySeeded = true;
                }
                if (given[ci]) {
                    if (std::holds_alternative<std::monostate>(row[ci]))
                        throw errors::nullNotAllowed(c.column.name, t.fullName());
                    const int64_t v = std::get<int64_t>(row[ci]);
                    const int64_t step = c.identity->increment;
                    if ((step > 0 && v >= identityNext) || (step < 0 && v <= identityNext))
                        identityNext = v + step;
                } else {
                    Datum d;
                    d.value = identityNext;
                    d.type = SqlType::BigInt;
                    row[ci] = convert(d, c.column, Conversion::Store);
                    lastIdentity = identityNext;
                    identityNext += c.identity->increment;
                }
                continue;
            }
            if (given[ci])
                continue;
            if (c.defaultValue) {
                row[ci] = *c.defaultValue;
                continue;
            }
            if (!c.column.nullable)
                throw errors::nullNotAllowed(c.column.name, t.fullName());
        }
        newRows.push_back(std::move(row));
    }

    const size_t inserted = newRows.size();
    checkInsertedKeys(table, t.schemaName, newRows);
    const size_t first = table.rows.size();
    table.rows.insert(table.rows.end(), std::make_move_iterator(newRows.begin()),
                      std::make_move_iterator(newRows.end()));
    table.identityNext = identityNext;
    table.identitySeeded = identitySeeded;
    if (lastIdentity)
        rt.state.lastIdentity = lastIdentity;
    rt.ctx.instance().rowsInserted(*t.database, table, first);
    rt.ctx.setRowCount(inserted);
}

void executeUpdate(Runtime& rt, const sql::UpdateStatement& s)
{
    ResolvedTable t = resolveUserTable(rt, s.table);
    storage::Table& table = *t.table;
    Scope scope;
    for (const auto& c : table.columns)
        scope.columns.push_back({table.name, c.column});
    const EvalEnv env = rt.env();
    Evaluator ev(env, scope);
    std::vector<int> targets;
    for (const auto& [name, expr] : s.assignments) {
        const int i = table.columnIndex(name);
        if (i < 0)
            throw errors::invalidColumn(name);
        if (table.columns[static_cast<size_t>(i)].identity)
            throw messages::identityUpdate(table.columns[static_cast<size_t>(i)].column.name);
        ev.typeOf(*expr);
        targets.push_back(i);
    }
    if (s.where)
        ev.typeOf(*s.where);
    std::vector<storage::Row> rows = table.rows;
    std::vector<uint64_t> updatedAt;
    for (size_t position = 0; position < rows.size(); ++position) {
        auto& row = rows[position];
        if (s.where && !ev.truth(*s.where, &row).value_or(false))
            continue;
        storage::Row updated = row;
        for (size_t k = 0; k < targets.size(); ++k) {
            const size_t ci = static_cast<size_t>(targets[k]);
            const Expr& e = *s.assignments[k].second;
            if (isDefaultMarker(e)) {
                updated[ci] = table.columns[ci].defaultValue.value_or(Value{});
                continue;
            }
            const Datum d = ev.eval(e, &row);
            if (d.isNull() && !table.columns[ci].column.nullable)
                throw errors::nullNotAllowed(table.columns[ci].column.name, t.fullName(), "UPDATE");
            updated[ci] = storeValue(table.columns[ci], d, t);
        }
        row = std::move(updated);
        updatedAt.push_back(position);
    }
    checkUniqueKeys(table, rows, t.schemaName);
    table.rows = std::move(rows);
    table.uniqueKeys = storage::UniqueKeyCache();
    const uint64_t count = updatedAt.size();
    if (count)
        rt.ctx.instance().rowsUpdated(*t.database, table, std::move(updatedAt));
    rt.ctx.setRowCount(count);
}

void executeDelete(Runtime& rt, const sql::DeleteStatement& s)
{
    ResolvedTable t = resolveUserTable(rt, s.table);
    storage::Table& table = *t.table;
    Scope scope;
    for (const auto& c : table.columns)
        scope.columns.push_back({table.name, c.column});
    const EvalEnv env = rt.env();
    Evaluator ev(env, scope);
    if (s.where)
        ev.typeOf(*s.where);
    std::vector<uint64_t> deletedAt;
    for (size_t position = 0; position < table.rows.size(); ++position)
        if (!s.where || ev.truth(*s.where, &table.rows[position]).value_or(false))
            deletedAt.push_back(position);
    const uint64_t count = deletedAt.size();
    if (count) {
        std::vector<storage::Row> kept;
        kept.reserve(table.rows.size() - deletedAt.size());
        size_t next = 0;
        for (size_t position = 0; position < table.rows.size(); ++position) {
            if (next < deletedAt.size() && deletedAt[next] == position)
                ++next;
            else
                kept.push_back(std::move(table.rows[position]));
        }
        table.rows = std::move(kept);
        table.uniqueKeys = storage::UniqueKeyCache();
        rt.ctx.instance().rowsDeleted(*t.database, table, std::move(deletedAt));
    }
    rt.ctx.setRowCount(count);
}

} // namespace sandbox::exec
