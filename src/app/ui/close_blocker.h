#pragma once
// While a long server call runs in corvane::runBlocking, input events wait until it returns, but
// a window's close box is no input event: this filter refuses window close requests for its
// lifetime, so a dialog cannot vanish under a running call.

#include "core/server/blocking_runner.h"

#include <QObject>
#include <utility>

namespace corvane::ui {

class CloseBlocker final : public QObject
{
public:
    CloseBlocker();
    ~CloseBlocker() override;
    CloseBlocker(const CloseBlocker&) = delete;
    CloseBlocker& operator=(const CloseBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// runBlocking with window close requests refused meanwhile.
template <class F> auto runBlockingGui(F&& f)
{
    CloseBlocker blocker;
    return runBlocking(std::forward<F>(f));
}

} // namespace corvane::ui
