#include "engine/exec/select.h"
#include "engine/exec/messages.h"
#include "engine/exec/variables.h"

#include "engine/util/text.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace sandbox::exec {

using sql::Expr;

namespace {
struct OutputRow
{
    storage::Row values;
    std::vector<Datum> sortKeys;
};

bool isApplied(const sql::Join& join)
{
    return (join.kind == sql::Join::Kind::CrossApply || join.kind == sql::Join::Kind::OuterApply) &&
           join.table.isFunctionCall;
}

bool isInteger(SqlType type)
{
    return type == SqlType::TinyInt || type == SqlType::SmallInt || type == SqlType::Int ||
           type == SqlType::BigInt;
}

// An equality of two integer columns in ON (alone or among ANDs), one of the rows joined so far
// (scope index < width) and one of the right source: the join then looks its candidates up by
// that value instead of trying every right row. {left index, right index} or nullopt.
std::optional<std::pair<int, int>> equalityKey(const Expr& on, Evaluator& ev, const Scope& scope,
                                               size_t width, size_t rightWidth)
{
    if (on.kind != Expr::Kind::Binary || on.args.size() != 2 || !on.args[0] || !on.args[1])
        return std::nullopt;
    if (on.op == "AND") {
        if (auto key = equalityKey(*on.args[0], ev, scope, width, rightWidth))
            return key;
        return equalityKey(*on.args[1], ev, scope, width, rightWidth);
    }
    if (on.op != "=" || on.args[0]->kind != Expr::Kind::Column ||
        on.args[1]->kind != Expr::Kind::Column)
        return std::nullopt;
    int a = ev.columnIndex(*on.args[0]);
    int b = ev.columnIndex(*on.args[1]);
    if (a > b)
        std::swap(a, b);
    const auto inRight = [&](int i) {
        return static_cast<size_t>(i) >= width && static_cast<size_t>(i) < width + rightWidth;
    };
    if (a < 0 || static_cast<size_t>(a) >= width || !inRight(b) ||
        !isInteger(scope.columns[static_cast<size_t>(a)].column.type) ||
        !isInteger(scope.columns[static_cast<size_t>(b)].column.type))
        return std::nullopt;
    return std::pair<int, int>(a, b - static_cast<int>(width));
}

std::string columnNameOf(const sql::SelectItem& item)
{
    if (!item.alias.empty())
        return item.alias;
    if (item.expr && item.expr->kind == Expr::Kind::Column)
        return item.expr->names.back();
    return {};
}
} // namespace

QueryResult runSelect(Runtime& rt, const sql::SelectStatement& s)
{
    // Sources
    Scope scope;
    std::vector<storage::Row> rows;
    std::vector<Relation> relations;
    if (s.from) {
        relations.push_back(loadRelation(rt, *s.from));
        for (const auto& join : s.joins) {
            // An applied function's columns now (NULL arguments give no row); its rows come
            // per outer row below.
            if (isApplied(join)) {
                Relation shape = callTableFunction(
                    rt, join.table, std::vector<Datum>(join.table.arguments.size(), nullDatum()));
                shape.qualifier =
                    join.table.alias.empty() ? join.table.name.name : join.table.alias;
                relations.push_back(std::move(shape));
            } else {
                relations.push_back(loadRelation(rt, join.table));
            }
        }
        for (const auto& rel : relations)
            for (const auto& c : rel.columns)
                scope.columns.push_back({rel.qualifier, c});
    }
    const EvalEnv env = rt.env();
    Evaluator ev(env, scope);
    if (s.from) {
        rows = relations[0].rows;
        size_t width = relations[0].columns.size();
        for (size_t j = 0; j < s.joins.size(); ++j) {
            const auto& join = s.joins[j];
            const Relation& right = relations[j + 1];
            const size_t rightWidth = right.columns.size();
            // ON may only see the sources joined so far, but the full scope resolves names the same
            // way.
            if (join.on)
                ev.typeOf(*join.on);
            std::vector<storage::Row> joined;
            if (isApplied(join)) {
                for (const auto& argument : join.table.arguments)
                    ev.typeOf(*argument);
                for (const auto& l : rows) {
                    storage::Row outer = l;
                    outer.resize(scope.columns.size());
                    std::vector<Datum> args;
                    for (const auto& argument : join.table.arguments)
                        args.push_back(ev.eval(*argument, &outer));
                    const Relation applied = callTableFunction(rt, join.table, args);
                    for (const auto& r : applied.rows) {
                        storage::Row combined = l;
                        combined.insert(combined.end(), r.begin(), r.end());
                        combined.resize(width + rightWidth);
                        joined.push_back(std::move(combined));
                    }
                    if (applied.rows.empty() && join.kind == sql::Join::Kind::OuterApply) {
                        storage::Row combined = l;
                        combined.resize(width + rightWidth);
                        joined.push_back(std::move(combined));
                    }
                }
                rows = std::move(joined);
                width += rightWidth;
                continue;
            }
            // One scratch row per left row: each right row is tried in place and copied only
            // when it matches. With an integer equality the candidates come from a hash of the
            // right rows; ON is still evaluated on each of them.
            const auto key =
                join.on ? equalityKey(*join.on, ev, scope, width, rightWidth) : std::nullopt;
            std::unordered_multimap<int64_t, size_t> byKey;
            if (key) {
                byKey.reserve(right.rows.size());
                for (size_t r = 0; r < right.rows.size(); ++r)
                    if (const auto* v = std::get_if<int64_t>(&right.rows[r][key->second]))
                        byKey.emplace(*v, r);
            }
            storage::Row combined;
            std::vector<size_t> candidates;
            for (const auto& l : rows) {
                bool matched = false;
                combined.assign(l.begin(), l.end());
                combined.resize(scope.columns.size());
                candidates.clear();
                if (key) {
                    if (const auto* v = std::get_if<int64_t>(&l[static_cast<size_t>(key->first)])) {
                        const auto [from, to] = byKey.equal_range(*v);
                        for (auto it = from; it != to; ++it)
                            candidates.push_back(it->second);
                        std::sort(candidates.begin(), candidates.end()); // the right side's order
                    }
                }
                const size_t count = key ? candidates.size() : right.rows.size();
                for (size_t c = 0; c < count; ++c) {
                    const auto& r = right.rows[key ? candidates[c] : c];
                    std::copy(r.begin(), r.end(), combined.begin() + static_cast<ptrdiff_t>(width));
                    if (!join.on || ev.truth(*join.on, &combined).value_or(false)) {
                        joined.emplace_back(combined.begin(),
                                            combined.begin() +
                                                static_cast<ptrdiff_t>(width + rightWidth));
                        matched = true;
                    }
                }
                if (!matched && (join.kind == sql::Join::Kind::Left ||
                                 join.kind == sql::Join::Kind::OuterApply)) {
                    storage::Row outer = l;
                    outer.resize(width + rightWidth);
                    joined.push_back(std::move(outer));
                }
            }
            rows = std::move(joined);
            width += rightWidth;
        }
    } else {
        rows.emplace_back();
    }

    // Result columns (checks every name before any row is produced).
    QueryResult result;
    struct Item
    {
        const Expr* expr = nullptr;
        int sourceIndex = -1; // for * expansion
    };
    std::vector<Item> items;
    for (const auto& item : s.items) {
        if (item.star) {
            if (!s.from)
                throw messages::tableRequired();
            bool any = false;
            for (size_t i = 0; i < scope.columns.size(); ++i) {
                if (!item.qualifier.empty() &&
                    !text::equalsIgnoreCase(scope.columns[i].qualifier, item.qualifier))
                    continue;
                any = true;
                items.push_back({nullptr, static_cast<int>(i)});
                result.columns.push_back(scope.columns[i].column);
                result.intoNullable.push_back(scope.columns[i].column.nullable);
            }
            if (!any)
                throw errors::unboundIdentifier(item.qualifier);
            continue;
        }
        Column c = ev.typeOf(*item.expr);
        c.name = columnNameOf(item);
        result.intoNullable.push_back(item.expr->kind != Expr::Kind::Column || c.nullable);
        result.columns.push_back(c);
        items.push_back({item.expr.get(), -1});
    }
    if (s.where) {
        ev.typeOf(*s.where);
        if (Evaluator::containsAggregate(*s.where))
            throw messages::aggregateInWhere();
    }

    // WHERE
    std::vector<const storage::Row*> filtered;
    for (const auto& row : rows)
        if (!s.where || ev.truth(*s.where, &row).value_or(false))
            filtered.push_back(&row);

    // ORDER BY items resolve to a select item (alias or position) or to an expression.
    struct SortSpec
    {
        int itemIndex = -1;
        const Expr* expr = nullptr;
        bool descending = false;
    };
    std::vector<SortSpec> sorts;
    for (const auto& o : s.orderBy) {
        SortSpec sortSpec;
        sortSpec.descending = o.descending;
        const Expr& e = *o.expr;
        if (e.kind == Expr::Kind::Literal && std::holds_alternative<int64_t>(e.literal) &&
            e.literalType == SqlType::Int) {
            const int64_t n = std::get<int64_t>(e.literal);
            if (n < 1 || n > static_cast<int64_t>(items.size()))
                throw messages::orderByPositionOutOfRange(n);
            sortSpec.itemIndex = static_cast<int>(n - 1);
        } else if (e.kind == Expr::Kind::Column && e.names.size() == 1) {
            for (size_t i = 0; i < result.columns.size(); ++i) {
                if (text::equalsIgnoreCase(result.columns[i].name, e.names[0])) {
                    sortSpec.itemIndex = static_cast<int>(i);
                    break;
                }
            }
        }
        if (sortSpec.itemIndex < 0) {
            ev.typeOf(e);
            sortSpec.expr = &e;
        }
        sorts.push_back(sortSpec);
    }

    bool grouped = !s.groupBy.empty();
    for (const auto& item : items)
        grouped = grouped || (item.expr && Evaluator::containsAggregate(*item.expr));
    for (const auto& g : s.groupBy)
        ev.typeOf(*g);

    std::vector<OutputRow> out;
    const bool assigns = !s.items.empty() && !s.items.front().variable.empty();
    const auto project = [&](const storage::Row* row,
                             const std::vector<const storage::Row*>* group) {
        OutputRow o;
        if (assigns) {
            // Row by row, so SELECT @s = @s + name FROM t sees each earlier assignment.
            for (size_t i = 0; i < s.items.size(); ++i)
                assignVariable(rt, s.items[i].variable, ev.eval(*s.items[i].expr, row, group));
            out.push_back(std::move(o));
            return;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].expr) {
                const Datum d = ev.eval(*items[i].expr, row, group);
                o.values.push_back(convert(d, result.columns[i], Conversion::Implicit));
            } else {
                o.values.push_back(row ? (*row)[static_cast<size_t>(items[i].sourceIndex)]
                                       : Value{});
            }
        }
        for (const auto& sortSpec : sorts) {
            if (sortSpec.itemIndex >= 0) {
                Datum d;
                d.value = o.values[static_cast<size_t>(sortSpec.itemIndex)];
                d.type = result.columns[static_cast<size_t>(sortSpec.itemIndex)].type;
                d.scale = result.columns[static_cast<size_t>(sortSpec.itemIndex)].scale;
                o.sortKeys.push_back(d);
            } else {
                o.sortKeys.push_back(ev.eval(*sortSpec.expr, row, group));
            }
        }
        out.push_back(std::move(o));
    };

    if (grouped) {
        std::vector<std::vector<const storage::Row*>> groups;
        if (s.groupBy.empty()) {
            groups.push_back(filtered);
        } else {
            std::vector<std::vector<Datum>> keys;
            for (const auto* row : filtered) {
                std::vector<Datum> key;
                for (const auto& g : s.groupBy)
                    key.push_back(ev.eval(*g, row));
                size_t k = 0;
                for (; k < keys.size(); ++k) {
                    bool same = true;
                    for (size_t i = 0; i < key.size() && same; ++i) {
                        const auto c = compare(keys[k][i], key[i]);
                        same = c ? *c == 0 : (keys[k][i].isNull() && key[i].isNull());
                    }
                    if (same)
                        break;
                }
                if (k == keys.size()) {
                    keys.push_back(key);
                    groups.emplace_back();
                }
                groups[k].push_back(row);
            }
        }
        for (const auto& g : groups)
            project(g.empty() ? nullptr : g.front(), &g);
    } else {
        for (const auto* row : filtered)
            project(row, nullptr);
    }

    if (!sorts.empty() && !assigns) {
        std::stable_sort(out.begin(), out.end(), [&](const OutputRow& a, const OutputRow& b) {
            for (size_t i = 0; i < sorts.size(); ++i) {
                const Datum& x = a.sortKeys[i];
                const Datum& y = b.sortKeys[i];
                int c = 0;
                if (x.isNull() || y.isNull())
                    c = x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1);
                else
                    c = compare(x, y).value_or(0);
                if (c != 0)
                    return sorts[i].descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    if (s.distinct && !assigns) {
        std::vector<OutputRow> unique;
        for (auto& o : out) {
            bool dup = false;
            for (const auto& u : unique) {
                bool same = true;
                for (size_t i = 0; i < o.values.size() && same; ++i) {
                    Datum x, y;
                    x.value = o.values[i];
                    y.value = u.values[i];
                    x.type = y.type = result.columns[i].type;
                    x.scale = y.scale = result.columns[i].scale;
                    const auto c = compare(x, y);
                    same = c ? *c == 0 : (x.isNull() && y.isNull());
                }
                dup = dup || same;
            }
            if (!dup)
                unique.push_back(std::move(o));
        }
        out = std::move(unique);
    }
    if (s.top) {
        Evaluator topEval(env, Scope{});
        const Datum n = topEval.eval(*s.top, nullptr);
        Column bigint;
        bigint.type = SqlType::BigInt;
        const Value v = convert(n, bigint, Conversion::Implicit);
        const int64_t limit = std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
        if (limit < 0)
            throw messages::topNotInteger();
        if (static_cast<size_t>(limit) < out.size())
            out.resize(static_cast<size_t>(limit));
    }
    for (auto& o : out)
        result.rows.push_back(std::move(o.values));
    return result;
}

} // namespace sandbox::exec
