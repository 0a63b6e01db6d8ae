#pragma once
// What a use case asks of a person, and what it tells one on its way. Each use case's own
// Decisions derive from this one: the dialogs answer through the prompter, the command line from
// its flags or a terminal. A use case calls them from whatever thread it runs on; answering on
// the right thread is the implementation's business.

#include <QString>

namespace corvane {

class Decisions
{
public:
    virtual ~Decisions() = default;

    // The fresh connection before the server work could not be made. Told, and the use case
    // carries on: its first server step then fails and is reported as that failure.
    virtual void connectionCheckFailed(const QString& serverName) = 0;
};

} // namespace corvane
