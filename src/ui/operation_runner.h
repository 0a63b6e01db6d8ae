#pragma once
// Runs one use case off the UI thread while the calling dialog stays modal: the caller waits in
// a local event loop, so windows repaint and queued progress arrives. Input to the windows open
// when the run starts is dropped (a click on a disabled button must not fire later), and they
// refuse their close requests during it; a close aimed at the runner's own window (its close box,
// the window manager's close, Alt+F4, or Esc) is reported through closeRequested(), so the dialog
// can ask and then request a stop. A window opened during the run (the question it asks) takes
// input and closes as usual.
//
// A read that needs no modal wait (a preview) runs through runThen(): in the background, its
// result handed to a callback on the UI thread. It shares the one server connection, so it never
// overlaps a run: run() cancels it first, a newer one replaces it, and the runner's end cancels
// it and waits for it.
//
// A use case that needs a person asks through its Decisions; the dialog answers them through
// ask(), which shows the question on the UI thread while the worker waits for the answer.

#include <QList>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

class QWidget;

namespace corvane::ui {

class BusyGuard;

class OperationRunner final : public QObject
{
    Q_OBJECT
public:
    explicit OperationRunner(QWidget* window, QObject* parent = nullptr);
    ~OperationRunner() override;

    // Calls work(stopToken) on a worker thread and returns its result here, or rethrows what
    // it threw. One run at a time. `busy`, when given, is the click's hourglass: it is put back
    // while a question asked through ask() is open, and taken up again after the answer.
    template <class F>
    auto run(F&& work, BusyGuard* busy = nullptr) -> std::invoke_result_t<F&, std::stop_token>
    {
        m_busy = busy;
        using Result = std::invoke_result_t<F&, std::stop_token>;
        if constexpr (std::is_void_v<Result>) {
            runOnWorker([&work](std::stop_token stop) { work(std::move(stop)); });
        } else {
            std::optional<Result> result;
            runOnWorker([&work, &result](std::stop_token stop) { result.emplace(work(stop)); });
            return std::move(*result);
        }
    }

    // Calls question() on the UI thread and returns its answer; from the worker the run waits
    // for it. The question is shown with the normal pointer. Call it from the work of run(), or
    // on the UI thread.
    template <class F> auto ask(F&& question) -> std::invoke_result_t<F&>
    {
        using Answer = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Answer>) {
            askOnUiThread([&question] { question(); });
        } else {
            std::optional<Answer> answer;
            askOnUiThread([&question, &answer] { answer.emplace(question()); });
            return std::move(*answer);
        }
    }

    // Calls work(stopToken) in the background and then done(result) here, on the UI thread.
    // A read started during run() begins once the run is over. A stopped or replaced read never
    // calls its done(); nor does one whose work threw.
    template <class W, class D> void runThen(W&& work, D&& done)
    {
        using Result = std::invoke_result_t<W&, std::stop_token>;
        auto result = std::make_shared<std::optional<Result>>();
        startInBackground(
            [work = std::forward<W>(work), result](std::stop_token stop) mutable {
                result->emplace(work(stop));
            },
            [done = std::forward<D>(done), result]() mutable { done(std::move(**result)); });
    }
    // A background read is running, or waiting for the run to end.
    bool isBusyInBackground() const { return m_background.joinable() || m_deferred.has_value(); }
    // Cancels the background read, if any, and waits for it to end. Its done() is not called.
    void stopBackground();

    bool isRunning() const { return m_running; }
    // The running use case stops at its next stop point. Nothing when idle.
    void requestStop();
    bool stopRequested() const;

signals:
    // The window's close box (or Alt+F4) during a run. The close was refused.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runOnWorker(const std::function<void(std::stop_token)>& work);
    void reportCloseRequest();
    void askOnUiThread(const std::function<void()>& question);
    void startInBackground(std::function<void(std::stop_token)> work, std::function<void()> done);

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_heldWindows; // open when the run started
    std::optional<std::stop_source> m_stop;
    bool m_running = false;
    BusyGuard* m_busy = nullptr;

    struct BackgroundRead
    {
        std::function<void(std::stop_token)> work;
        std::function<void()> done;
    };
    std::thread m_background;
    std::stop_source m_backgroundStop;
    quint64 m_backgroundGeneration = 0; // a finished read whose number is not this one was stopped
    std::optional<BackgroundRead> m_deferred;
};

} // namespace corvane::ui
