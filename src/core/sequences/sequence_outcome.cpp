#include "core/sequences/sequence_outcome.h"

namespace corvane {

SequenceOutcome SequenceOutcome::success(QString text)
{
    SequenceOutcome outcome;
    outcome.message = std::move(text);
    return outcome;
}

SequenceOutcome SequenceOutcome::refusedWith(Refusal reason, QString text)
{
    SequenceOutcome outcome;
    outcome.kind = OutcomeKind::Refused;
    outcome.refusal = reason;
    outcome.message = std::move(text);
    return outcome;
}

SequenceOutcome SequenceOutcome::failure(const ServerError& serverError, bool changed)
{
    SequenceOutcome outcome;
    outcome.kind = OutcomeKind::Failed;
    outcome.error = serverError;
    outcome.serverChanged = changed;
    return outcome;
}

} // namespace corvane
