#include "ui/operation_runner.h"

#include "ui/busy_guard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <thread>

namespace corvane::ui {

OperationRunner::OperationRunner(QWidget* window, QObject* parent)
    : QObject(parent), m_window(window)
{
}

OperationRunner::~OperationRunner()
{
    stopBackground();
}

void OperationRunner::startInBackground(std::function<void(std::stop_token)> work,
                                        std::function<void()> done)
{
    if (QCoreApplication::instance() == nullptr) {
        work({});
        done();
        return;
    }
    if (m_running) {
        m_deferred = BackgroundRead{std::move(work), std::move(done)};
        return;
    }
    stopBackground();
    m_backgroundStop = std::stop_source();
    const quint64 generation = ++m_backgroundGeneration;
    m_background = std::thread([this, work = std::move(work), done = std::move(done),
                                token = m_backgroundStop.get_token(), generation]() mutable {
        bool completed = true;
        try {
            work(token);
        } catch (...) {
            completed = false;
        }
        // Delivered only while the runner lives; the runner's end waits for this thread.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done), generation, completed] {
                if (generation != m_backgroundGeneration)
                    return; // stopped or replaced meanwhile
                if (m_background.joinable())
                    m_background.join();
                if (completed)
                    done();
            },
            Qt::QueuedConnection);
    });
}

void OperationRunner::stopBackground()
{
    m_deferred.reset();
    if (!m_background.joinable())
        return;
    m_backgroundStop.request_stop();
    m_background.join();
    ++m_backgroundGeneration;
}

void OperationRunner::requestStop()
{
    if (m_running && m_stop)
        m_stop->request_stop();
}

bool OperationRunner::stopRequested() const
{
    return m_stop && m_stop->stop_requested();
}

void OperationRunner::askOnUiThread(const std::function<void()>& question)
{
    const auto show = [this, &question] {
        BusyGuard* busy = m_busy != nullptr && m_busy->isActive() ? m_busy : nullptr;
        if (busy != nullptr)
            busy->release();
        const auto resume = qScopeGuard([busy] {
            if (busy != nullptr)
                busy->resume();
        });
        question();
    };
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() == thread()) {
        show();
        return;
    }
    // The UI thread is in run()'s event loop, which takes queued calls; the worker waits here.
    QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void OperationRunner::runOnWorker(const std::function<void(std::stop_token)>& work)
{
    Q_ASSERT(!m_running);
    m_stop.emplace();
    const auto forgetBusy = qScopeGuard([this] { m_busy = nullptr; });
    // The run needs the connection a background read may be using.
    std::optional<BackgroundRead> deferred = std::exchange(m_deferred, std::nullopt);
    stopBackground();
    m_deferred = std::move(deferred);
    if (QCoreApplication::instance() == nullptr) {
        work(m_stop->get_token());
        return;
    }

    m_running = true;
    m_heldWindows.clear();
    for (QWidget* window : QApplication::topLevelWidgets())
        m_heldWindows.append(window);
    QCoreApplication::instance()->installEventFilter(this);
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&, token = m_stop->get_token()] {
        try {
            work(token);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    // Input held back during the run reaches the dialog now, while its button is still
    // disabled, and goes nowhere.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
    m_heldWindows.clear();
    m_running = false;
    if (m_deferred) {
        BackgroundRead read = std::move(*m_deferred);
        m_deferred.reset();
        startInBackground(std::move(read.work), std::move(read.done));
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool OperationRunner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow() || !m_heldWindows.contains(widget))
        return false;
    event->ignore();
    if (widget == m_window)
        // Queued: the dialog may open a question, which should not run inside this filter.
        QMetaObject::invokeMethod(this, &OperationRunner::closeRequested, Qt::QueuedConnection);
    return true;
}

} // namespace corvane::ui
