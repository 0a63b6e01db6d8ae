#pragma once
// Carries what a check run on the runner's worker thread tells (report pieces, the step it
// starts) to the page on the UI thread. However fast the pieces come, the page is woken once
// for all that is pending, and at most every kInterval: it gets the pieces in one text, newest
// first, and only the latest step. So a fast server's many small rebuilds cost a repaint per
// interval, not one per table.

#include "core/check/check_run.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace corvane::ui {

class RunFeed final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    explicit RunFeed(QObject* parent = nullptr);

    // A listener and an observer part for runChecks that feed this object, from any thread.
    CheckRunObserver observer(ProgressSink* progress);

    // On the feed's thread: hands over what is pending now (nothing when nothing is).
    void flush();

signals:
    // The pieces that came since the last time, the newest first, to go in front of the report.
    void piecesArrived(const QString& newestFirst);
    void stepStarted(const CheckRunStep& step);

private:
    void addPiece(const QString& piece);
    void startStep(const CheckRunStep& step);
    void scheduleFlushLocked();
    void flushSoon(); // on the feed's thread

    QMutex m_mutex;
    QStringList m_pieces; // oldest first
    std::optional<CheckRunStep> m_step;
    bool m_flushScheduled = false;
    QElapsedTimer m_sinceFlush; // the feed's thread only
};

} // namespace corvane::ui
