#pragma once
// A batch's local variables: DECLARE, SET @v and SELECT @v = ... . They live in the same
// bindings as a parameterised batch's parameters, so expressions read both the same way.

#include "engine/exec/parameters.h"
#include "engine/exec/runtime.h"

namespace sandbox::exec {

// The variables of one batch (or sp_executesql body): its parameters, then every variable its
// text declares, NULL until assigned. Throws 2715 and the like for a bad type.
ParameterBindings batchVariables(const ParameterBindings* parameters,
                                 const std::vector<sql::VariableDeclaration>& declared);

// Assigns d to the variable, converted to its declared type as SET does (long text is cut).
void assignVariable(Runtime& rt, const std::string& name, const Datum& d);

void executeDeclare(Runtime& rt, const sql::DeclareStatement& s);
void executeSetVariable(Runtime& rt, const sql::SetVariableStatement& s);

} // namespace sandbox::exec
