// SELECT ... INTO t: a new table (a #table in tempdb like any other) with the result's columns,
// holding its rows.
#include "engine/exec/select.h"
#include "engine/exec/statements.h"

#include "engine/api/sql_error.h"

namespace sandbox::exec {

namespace {
sql::TypeSpec typeSpecOf(const Column& c)
{
    sql::TypeSpec t;
    t.name = typeName(c);
    switch (c.type) {
    case SqlType::NVarChar:
    case SqlType::VarBinary:
        t.length = c.maxLength == -1 ? -1 : std::max(1, c.maxLength);
        break;
    case SqlType::Decimal:
        t.precision = c.precision;
        t.scale = c.scale;
        break;
    default:
        break;
    }
    return t;
}
} // namespace

void executeSelectInto(Runtime& rt, const sql::SelectStatement& s)
{
    QueryResult result = runSelect(rt, s);
    // The far side of an outer join may bring NULLs whatever its columns say.
    bool outerJoin = false;
    for (const auto& join : s.joins)
        outerJoin = outerJoin || join.kind == sql::Join::Kind::Left ||
                    join.kind == sql::Join::Kind::OuterApply;
    sql::CreateTableStatement create;
    create.table = *s.into;
    for (size_t i = 0; i < result.columns.size(); ++i) {
        const Column& c = result.columns[i];
        if (c.name.empty())
            throw SqlError(1038, 15, 5,
                           "An object or column name is missing or empty. For SELECT INTO "
                           "statements, verify each column has a name. For other statements, "
                           "look for empty alias names. Aliases defined as \"\" or [] are not "
                           "allowed. Change the alias to a valid name.");
        sql::ColumnSpec column;
        column.name = c.name;
        column.type = typeSpecOf(c);
        column.nullable = outerJoin || result.intoNullable.at(i);
        create.columns.push_back(std::move(column));
    }
    executeCreateTable(rt, create);
    ResolvedTable t = resolveUserTable(rt, *s.into);
    const size_t count = result.rows.size();
    t.table->rows.insert(t.table->rows.end(), std::make_move_iterator(result.rows.begin()),
                         std::make_move_iterator(result.rows.end()));
    rt.ctx.instance().saveTable(*t.database, t.table->objectId);
    rt.ctx.setRowCount(count);
}

} // namespace sandbox::exec
