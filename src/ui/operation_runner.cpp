#include "ui/operation_runner.h"

#include "ui/busy_guard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <thread>

namespace corvane::ui {

namespace {

// What a person does to a window, as opposed to what the window system or a timer does to it.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The top-level window an event's receiver belongs to: a widget's own window, or for an action
// or a shortcut the window of the nearest widget that owns it.
QWidget* windowOf(QObject* receiver)
{
    for (QObject* object = receiver; object != nullptr; object = object->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget->window();
    }
    return nullptr;
}

} // namespace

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
    // All events, input too: a window system's close is an input event to Qt, and held back it
    // would never reach the dialog. The filter drops the input meant for the held windows.
    loop.exec();
    worker.join();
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
    if (event->type() == QEvent::Close) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow() || !m_heldWindows.contains(widget))
            return false;
        event->ignore();
        if (widget == m_window)
            reportCloseRequest();
        return true;
    }
    if (!isInput(event->type()))
        return false;
    QWidget* window = windowOf(watched);
    if (window == nullptr || !m_heldWindows.contains(window))
        return false; // a window opened during the run: the question it asks
    // Esc is the close box's key during a run, whatever the dialog does with it otherwise.
    if (event->type() == QEvent::KeyPress && window == m_window) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            reportCloseRequest();
    }
    return true;
}

void OperationRunner::reportCloseRequest()
{
    // Queued: the dialog may open a question, which should not run inside the filter.
    QMetaObject::invokeMethod(this, &OperationRunner::closeRequested, Qt::QueuedConnection);
}

} // namespace corvane::ui
