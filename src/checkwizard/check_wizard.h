#pragma once
// The database check wizard: four pages, each a modal dialog of its own, built afresh when it
// opens and closed before the next one opens, all on the CheckWizardState of the context.

#include "ui/dialog_context.h"

namespace corvane::ui {

// Runs the wizard from its first page until a page closes it; returns then. Does nothing
// without a wizard state in the context.
void runCheckWizard(const DialogContext& context);

} // namespace corvane::ui
