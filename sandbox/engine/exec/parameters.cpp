#include "engine/exec/parameters.h"
#include "engine/exec/messages.h"

#include "engine/api/sql_error.h"
#include "engine/sql/lexer.h"
#include "engine/sql/parser_impl.h"
#include "engine/util/text.h"

#include <utility>

namespace sandbox::exec {
namespace {

struct Declaration
{
    std::string name;
    sql::TypeSpec type;
    bool output = false;
};

// "@a int, @b nvarchar(20) OUTPUT": the form sp_executesql's @params takes.
std::vector<Declaration> parseDeclarations(const std::string& text)
{
    std::vector<sql::Token> tokens;
    if (auto errors = sql::tokenize(text, tokens); !errors.empty())
        throw errors.front();
    sql::Parser p(text, std::move(tokens));
    std::vector<Declaration> out;
    if (p.atEnd())
        return out;
    do {
        if (p.peek().kind != sql::Token::Kind::Variable)
            p.failHere();
        Declaration d;
        d.name = p.next().text;
        p.acceptWord("AS");
        d.type = p.parseType();
        d.output = p.acceptWord("OUTPUT") || p.acceptWord("OUT");
        out.push_back(std::move(d));
    } while (p.acceptSymbol(","));
    if (!p.atEnd())
        p.failHere();
    return out;
}

Datum converted(const ParameterValue& supplied, const Column& declared)
{
    Datum d;
    d.value = supplied.value;
    d.type = supplied.type.type;
    d.scale = supplied.type.scale;
    if (d.isNull())
        return nullDatum(declared.type);
    try {
        return convertDatum(d, declared, Conversion::Explicit);
    } catch (const SqlError&) {
        throw messages::conversionError(typeName(supplied.type), typeName(declared));
    }
}

} // namespace

const Binding* ParameterBindings::find(std::string_view name) const
{
    for (const Binding& b : entries) {
        if (text::equalsIgnoreCase(b.name, name))
            return &b;
    }
    return nullptr;
}

Binding* ParameterBindings::find(std::string_view name)
{
    return const_cast<Binding*>(std::as_const(*this).find(name));
}

ParameterBindings bindParameters(const ParameterisedBatch& batch)
{
    ParameterBindings bindings;
    int number = 0;
    for (Declaration& d : parseDeclarations(batch.declarations)) {
        if (bindings.find(d.name))
            throw messages::variableDeclaredTwice(d.name);
        Binding b;
        b.name = d.name;
        b.type = declaredType(d.type, ++number, d.name, false).column;
        b.output = d.output;
        b.value = nullDatum(b.type.type);
        bindings.entries.push_back(std::move(b));
    }
    // Positional values fill the declarations in order; named ones find theirs.
    for (size_t i = 0; i < batch.values.size(); ++i) {
        const ParameterValue& v = batch.values[i];
        Binding* target = nullptr;
        if (v.name.empty()) {
            if (i >= bindings.entries.size())
                throw messages::tooManyArguments(batch.procedure, 2);
            target = &bindings.entries[i];
        } else {
            target = bindings.find(v.name);
            if (!target)
                throw messages::notAParameter(v.name, batch.procedure);
        }
        target->value = converted(v, target->type);
        target->suppliedFrom = i;
    }
    for (const Binding& b : bindings.entries) {
        if (!b.suppliedFrom)
            throw messages::parameterNotSupplied(batch.declarations, batch.text, b.name);
    }
    return bindings;
}

std::vector<std::optional<ParameterValue>> outputValues(const ParameterBindings& bindings,
                                                        const ParameterisedBatch& batch)
{
    std::vector<std::optional<ParameterValue>> out(batch.values.size());
    for (const Binding& b : bindings.entries) {
        if (!b.output || !b.suppliedFrom || !batch.values[*b.suppliedFrom].output)
            continue;
        out[*b.suppliedFrom] = ParameterValue{b.name, b.type, b.value.value, true};
    }
    return out;
}

} // namespace sandbox::exec
