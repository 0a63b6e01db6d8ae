// OBJECT_ID (with its type argument) and OBJECTPROPERTY over the objects a database holds here:
// user tables (U) and their PRIMARY KEY (PK) and UNIQUE (UQ) constraints.
#include "engine/exec/object_functions.h"

#include "engine/exec/temp_tables.h"
#include "engine/util/text.h"

namespace sandbox::exec {

namespace {

// '[db].[schema].[name]' with [..] or ".." delimiters; missing parts empty.
std::vector<std::string> nameParts(const std::string& s)
{
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            for (++i; i < s.size(); ++i) {
                if (s[i] == close) {
                    if (i + 1 < s.size() && s[i + 1] == close) {
                        cur.push_back(close);
                        ++i;
                        continue;
                    }
                    break;
                }
                cur.push_back(s[i]);
            }
        } else if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

bool isConstraint(const storage::IndexDef& ix)
{
    return ix.primaryKey || ix.uniqueConstraint;
}

} // namespace

std::optional<DatabaseObject> findObjectById(const storage::Database& db, int64_t id)
{
    if (const auto* t = db.tableById(static_cast<int>(id)))
        return DatabaseObject{t, nullptr, "U"};
    // Constraints take their table's id plus their index id.
    for (int k = 1; k <= 1000 && k < id; ++k)
        if (const auto* t = db.tableById(static_cast<int>(id - k)))
            for (const auto& ix : t->indexes)
                if (ix.indexId == k && isConstraint(ix))
                    return DatabaseObject{t, &ix, ix.primaryKey ? "PK" : "UQ"};
    return std::nullopt;
}

std::optional<int64_t> objectId(const EvalEnv& env, const std::string& name,
                                const std::optional<std::string>& type)
{
    const std::vector<std::string> parts = nameParts(name);
    if (parts.size() > 3 || parts.back().empty())
        return std::nullopt;
    const storage::Database* db =
        env.instance.find(parts.size() == 3 && !parts[0].empty() ? parts[0] : env.session.database);
    if (!db)
        return std::nullopt;
    const std::string schemaName =
        parts.size() >= 2 && !parts[parts.size() - 2].empty() ? parts[parts.size() - 2] : "dbo";
    const auto* schema = db->findSchema(schemaName);
    if (!schema)
        return std::nullopt;
    std::string objectName = parts.back();
    if (isTempName(objectName) && env.tempTables) {
        // tempdb..#t, or #t from any database: the session's own table.
        sql::ObjectName written;
        written.name = objectName;
        objectName = tempLocation(*env.tempTables, written).name;
        db = env.instance.find("tempdb");
        schema = db ? db->findSchema("dbo") : nullptr;
        if (!schema)
            return std::nullopt;
    }
    const std::string wantedType = type ? text::upperAscii(text::trim(*type)) : std::string();
    if (const auto* t = db->findTable(schema->schemaId, objectName))
        return wantedType.empty() || wantedType == "U" ? std::optional<int64_t>(t->objectId)
                                                       : std::nullopt;
    // A constraint by its name (the tables of the schema are few enough to walk).
    if (!wantedType.empty() && wantedType != "PK" && wantedType != "UQ")
        return std::nullopt;
    for (const auto& t : db->tables) {
        if (t.schemaId != schema->schemaId)
            continue;
        for (const auto& ix : t.indexes)
            if (isConstraint(ix) && text::equalsIgnoreCase(ix.name, parts.back()) &&
                (wantedType.empty() || wantedType == (ix.primaryKey ? "PK" : "UQ")))
                return t.objectId + ix.indexId;
    }
    return std::nullopt;
}

std::optional<int64_t> objectProperty(const EvalEnv& env, int64_t id, const std::string& property)
{
    const storage::Database* db = env.instance.find(env.session.database);
    if (!db)
        return std::nullopt;
    const std::optional<DatabaseObject> object = findObjectById(*db, id);
    if (!object)
        return std::nullopt;
    const std::string p = text::upperAscii(property);
    const bool table = object->index == nullptr;
    const auto yes = [](bool b) { return std::optional<int64_t>(b ? 1 : 0); };
    if (p == "ISUSERTABLE" || p == "ISTABLE")
        return yes(table);
    if (p == "ISCONSTRAINT")
        return yes(!table);
    if (p == "ISPRIMARYKEY")
        return yes(!table && object->index->primaryKey);
    if (p == "ISUNIQUECNST")
        return yes(!table && object->index->uniqueConstraint);
    if (p == "ISPROCEDURE" || p == "ISVIEW" || p == "ISSYSTEMTABLE" || p == "ISMSSHIPPED" ||
        p == "ISTRIGGER" || p == "ISSCALARFUNCTION" || p == "ISTABLEFUNCTION" ||
        p == "ISINLINEFUNCTION" || p == "ISDEFAULT" || p == "ISRULE" || p == "ISEXTENDEDPROC" ||
        p == "ISFOREIGNKEY" || p == "ISCHECKCNST" || p == "ISDEFAULTCNST" || p == "ISREPLPROC")
        return yes(false);
    if (p == "OWNERID")
        return int64_t{1};
    if (p == "TABLEHASIDENTITY" || p == "TABLEHASPRIMARYKEY" || p == "TABLEHASCLUSTINDEX") {
        if (!table)
            return std::nullopt;
        bool has = false;
        for (const auto& c : object->table->columns)
            has = has || (p == "TABLEHASIDENTITY" && c.identity.has_value());
        for (const auto& ix : object->table->indexes)
            has = has || (p == "TABLEHASPRIMARYKEY" && ix.primaryKey) ||
                  (p == "TABLEHASCLUSTINDEX" && ix.clustered);
        return yes(has);
    }
    return std::nullopt; // a property SQL Server does not know, or one not kept here
}

} // namespace sandbox::exec
