#pragma once
// IF ... ELSE, RAISERROR and THROW (the batch runner runs the chosen branch's statements).

#include "engine/exec/runtime.h"

namespace sandbox::exec {

// The branch IF runs: `then` when the condition holds, else `otherwise` (null: none).
const sql::Block* chooseBranch(Runtime& rt, const sql::IfStatement& s);

// Severity above 10 fails the statement with error 50000 (the batch goes on); 10 and below is
// an informational message; 20 and above (sysadmin WITH LOG) ends the connection.
void executeRaiserror(Runtime& rt, const sql::RaiserrorStatement& s);

// Error `number` with severity 16; ends the batch.
void executeThrow(Runtime& rt, const sql::ThrowStatement& s);

} // namespace sandbox::exec
