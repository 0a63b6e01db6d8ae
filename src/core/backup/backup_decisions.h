#pragma once
// What a backup asks of a person and tells one on its way.

#include "core/outcome/decisions.h"
#include "core/outcome/error.h"

namespace corvane {

class BackupDecisions : public Decisions
{
public:
    // The backup log cannot take a row now (`reason` says why), found before the server's work.
    // True backs up all the same: the backup is made and its row then fails to be written.
    virtual bool backUpWithUnusableLog(const Error& reason) = 0;
};

} // namespace corvane
