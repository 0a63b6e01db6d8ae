#pragma once
// The answers of a person to the create and attach sequences, given in advance: each question
// takes the next answer of its queue and is recorded with what it was shown. A question with no
// answer left fails the test and is answered no.

#include "core/accountsets/attach_account_set.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace corvane::testing {

class ScriptedDecisions final : public AttachDecisions
{
public:
    // Answers to rebuildLog, in order.
    std::deque<bool> rebuildAnswers;
    // Called inside rebuildLog before it answers (a stop requested meanwhile, say).
    std::function<void()> whileAsked;

    // Every call in order: "connectionCheckFailed <server>", "rebuildLog <log file>".
    QStringList asked;
    // The failed attempt each rebuildLog was shown.
    std::vector<AttachOutcome> failedAttempts;

    void connectionCheckFailed(const QString& serverName) override
    {
        asked << QStringLiteral("connectionCheckFailed ") + serverName;
    }

    bool rebuildLog(const ServerPath& logFile, const AttachOutcome& failed) override
    {
        asked << QStringLiteral("rebuildLog ") + logFile.text();
        failedAttempts.push_back(failed);
        if (whileAsked)
            whileAsked();
        if (rebuildAnswers.empty()) {
            ADD_FAILURE() << "rebuildLog asked without an answer scripted";
            return false;
        }
        const bool answer = rebuildAnswers.front();
        rebuildAnswers.pop_front();
        return answer;
    }
};

} // namespace corvane::testing
