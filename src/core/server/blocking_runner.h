#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvane {

// Runs a long call (backup, restore, attach, rebuild, shrink, check) on a worker thread while the
// calling thread waits in a local event loop, so windows repaint and progress signals arrive.
// User input is held back while waiting (the dialog stays modal). To the caller it is one
// blocking call: it returns f()'s result or rethrows f()'s exception (ServerError) here.
// Without a QCoreApplication (plain unit tests) it simply calls f.
template <class F> auto runBlocking(F&& f) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    if (QCoreApplication::instance() == nullptr)
        return f();

    QEventLoop loop;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<Result>)
                f();
            else
                result.emplace(f());
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

} // namespace corvane
