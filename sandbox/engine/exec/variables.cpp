#include "engine/exec/variables.h"

#include "engine/api/sql_error.h"

namespace sandbox::exec {

ParameterBindings batchVariables(const ParameterBindings* parameters,
                                 const std::vector<sql::VariableDeclaration>& declared)
{
    ParameterBindings out;
    if (parameters)
        out = *parameters;
    int number = 0;
    for (const auto& d : declared) {
        Binding b;
        b.name = d.name;
        b.type = declaredType(d.type, ++number, d.name, false).column;
        b.value = nullDatum(b.type.type);
        out.entries.push_back(std::move(b));
    }
    return out;
}

void assignVariable(Runtime& rt, const std::string& name, const Datum& d)
{
    Binding* b = rt.parameters ? rt.parameters->find(name) : nullptr;
    if (!b)
        throw errors::mustDeclareVariable(name);
    b->value =
        d.isNull() ? nullDatum(b->type.type) : convertDatum(d, b->type, Conversion::Implicit);
}

namespace {
Datum evaluate(Runtime& rt, const sql::Expr& e)
{
    const EvalEnv env = rt.env();
    Scope none;
    Evaluator ev(env, none);
    ev.typeOf(e);
    return ev.eval(e, nullptr);
}
} // namespace

void executeDeclare(Runtime& rt, const sql::DeclareStatement& s)
{
    // The variables exist from the start of the batch; DECLARE only gives the initial values.
    for (const auto& v : s.variables) {
        if (v.initialValue)
            assignVariable(rt, v.name, evaluate(rt, *v.initialValue));
    }
}

void executeSetVariable(Runtime& rt, const sql::SetVariableStatement& s)
{
    assignVariable(rt, s.name, evaluate(rt, *s.value));
}

} // namespace sandbox::exec
