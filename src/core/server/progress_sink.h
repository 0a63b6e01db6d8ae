#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

namespace corvane {

// Receives progress of a long server operation. The operation runs on a worker thread and calls
// report...(); the signals reach receivers in their own threads (queued across threads), so a
// dialog can connect a progress bar directly. Connect lambdas with a context object living in the
// GUI thread, otherwise they run on the worker thread.
class ProgressSink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Percent complete, 0..100, only ever increasing within one operation.
    void reportPercent(int percent);
    // A step of an operation without percentages (index rebuild, catalog check) or a message
    // the server sent while working.
    void reportStep(const QString& text);

    int lastPercent() const { return m_lastPercent.loadRelaxed(); }
    // Before reusing the sink for the next operation.
    void reset() { m_lastPercent.storeRelaxed(-1); }

signals:
    void percentChanged(int percent);
    void stepReported(const QString& text);

private:
    QRecursiveMutex m_reportMutex;
    QAtomicInt m_lastPercent{-1};
};

} // namespace corvane
