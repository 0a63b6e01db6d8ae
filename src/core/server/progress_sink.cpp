#include "core/server/progress_sink.h"

namespace corvane {

void ProgressSink::reportPercent(int percent)
{
    percent = qBound(0, percent, 100);
    int previous = m_lastPercent.loadRelaxed();
    while (percent > previous) {
        if (m_lastPercent.testAndSetRelaxed(previous, percent)) {
            emit percentChanged(percent);
            return;
        }
        previous = m_lastPercent.loadRelaxed();
    }
}

void ProgressSink::reportStep(const QString& text)
{
    emit stepReported(text);
}

} // namespace corvane
