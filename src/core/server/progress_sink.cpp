#include "core/server/progress_sink.h"

namespace corvane {

void ProgressSink::reportPercent(int percent)
{
    percent = qBound(0, percent, 100);
    // The command's worker and the percent monitor report at once: the comparison and the
    // emission go together, so receivers see the values in rising order.
    const QMutexLocker lock(&m_reportMutex);
    if (percent <= m_lastPercent.loadRelaxed())
        return;
    m_lastPercent.storeRelaxed(percent);
    emit percentChanged(percent);
}

void ProgressSink::reportStep(const QString& text)
{
    emit stepReported(text);
}

} // namespace corvane
