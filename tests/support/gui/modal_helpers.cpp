#include "modal_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace corvane::testing {

struct ModalState
{
    enum class Phase
    {
        Waiting, // for the dialog to open
        Running, // the steps run (or ran) on it; watching that it closes
        Closed,
        Failed
    };

    std::function<bool(QWidget*)> matches;
    std::function<void(QWidget*)> action;
    QString what;
    int timeoutMs = 0;
    Phase phase = Phase::Waiting;
    QString failure;
    bool reported = false;
    QPointer<QWidget> dialog;
    QPointer<QTimer> poll;
    QPointer<QTimer> watch;
    QElapsedTimer clock;
};

namespace {

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

void stopTimers(ModalState& state)
{
    for (QTimer* timer : {state.poll.data(), state.watch.data()}) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
}

void fail(ModalState& state, const QString& message)
{
    stopTimers(state);
    state.phase = ModalState::Phase::Failed;
    state.failure = message;
}

// reject() ends exec(); hiding ends it too when the widget refuses (busy, or not a dialog).
void dismiss(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    if (modal->isVisible())
        modal->hide();
}

// Dismisses the modals stacked over `bottom` (their exec() runs inside its own), then `bottom`;
// without one, every modal open. Returns what it dismissed, top first.
QString dismissModals(QWidget* bottom)
{
    QStringList dismissed;
    while (QWidget* top = QApplication::activeModalWidget()) {
        dismissed << describe(top);
        dismiss(top);
        if (top == bottom || QApplication::activeModalWidget() == top)
            break;
    }
    return dismissed.join(QStringLiteral(", "));
}

void watch(const std::shared_ptr<ModalState>& state)
{
    ModalState& s = *state;
    if (s.phase != ModalState::Phase::Running)
        return;
    if (!s.dialog || !s.dialog->isVisible()) {
        stopTimers(s);
        s.phase = ModalState::Phase::Closed;
        return;
    }
    if (s.clock.elapsed() > s.timeoutMs) {
        const QString shown = describe(s.dialog);
        const QString rejected = dismissModals(s.dialog);
        fail(s,
             QStringLiteral("modal %1 still open %2 ms after the test's steps began; rejected %3")
                 .arg(shown)
                 .arg(s.timeoutMs)
                 .arg(rejected));
    }
}

void run(const std::shared_ptr<ModalState>& state, QWidget* modal)
{
    ModalState& s = *state;
    s.poll->stop();
    s.phase = ModalState::Phase::Running;
    s.dialog = modal;
    s.clock.restart();
    // A timer of its own: the steps run inside the poll's tick, which does not fire again while
    // they wait in a nested event loop (a message box over the dialog, say).
    s.watch = new QTimer(qApp);
    s.watch->setInterval(20);
    QObject::connect(s.watch, &QTimer::timeout, s.watch, [state] { watch(state); });
    s.watch->start();

    const bool failedBefore = QTest::currentTestFailed();
    s.action(modal);
    // A check that failed in the steps returned from them, most likely before the dialog closed.
    if (s.phase == ModalState::Phase::Running && !failedBefore && QTest::currentTestFailed() &&
        s.dialog && s.dialog->isVisible()) {
        const QString shown = describe(s.dialog);
        fail(s, QStringLiteral("the test's steps on modal %1 failed; rejected %2")
                    .arg(shown, dismissModals(s.dialog)));
    }
}

void poll(const std::shared_ptr<ModalState>& state)
{
    ModalState& s = *state;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && s.matches(modal)) {
        run(state, modal);
        return;
    }
    if (s.clock.elapsed() > s.timeoutMs) {
        const QString inTheWay = dismissModals(nullptr);
        fail(s,
             QStringLiteral("no modal %1 opened within %2 ms%3")
                 .arg(s.what)
                 .arg(s.timeoutMs)
                 .arg(inTheWay.isEmpty() ? QString() : QStringLiteral("; rejected ") + inTheWay));
    }
}

ModalScript arrange(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action,
                    int timeoutMs, QString what)
{
    auto state = std::make_shared<ModalState>();
    state->matches = std::move(matches);
    state->action = std::move(action);
    state->what = std::move(what);
    state->timeoutMs = timeoutMs;
    state->clock.start();
    state->poll = new QTimer(qApp);
    state->poll->setInterval(5);
    QObject::connect(state->poll, &QTimer::timeout, state->poll, [state] { poll(state); });
    state->poll->start();
    return ModalScript(state);
}

} // namespace

ModalScript::ModalScript(std::shared_ptr<ModalState> state) : state_(std::move(state)) {}

ModalScript::~ModalScript()
{
    stopTimers(*state_);
    if (state_->reported)
        return;
    const QString message = failure();
    if (message.isEmpty())
        return;
    if (!QTest::currentTestFunction())
        qWarning("%s", qPrintable(message));
    else if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

QString ModalScript::failure()
{
    ModalState& s = *state_;
    s.reported = true;
    if (s.phase == ModalState::Phase::Waiting) {
        fail(s, QStringLiteral("no modal %1 opened").arg(s.what));
    } else if (s.phase == ModalState::Phase::Running) {
        if (s.dialog && s.dialog->isVisible()) {
            const QString shown = describe(s.dialog);
            fail(s, QStringLiteral("modal %1 still open after the call returned; rejected %2")
                        .arg(shown, dismissModals(s.dialog)));
        } else {
            stopTimers(s);
            s.phase = ModalState::Phase::Closed;
        }
    }
    return s.failure;
}

ModalScript whenModalOpens(std::function<void(QWidget*)> action, int timeoutMs)
{
    return arrange([](QWidget*) { return true; }, std::move(action), timeoutMs,
                   QStringLiteral("dialog"));
}

ModalScript whenModalNamed(const QString& objectName, std::function<void(QWidget*)> action,
                           int timeoutMs)
{
    return arrange([objectName](QWidget* w) { return w->objectName() == objectName; },
                   std::move(action), timeoutMs, objectName);
}

ModalScript whenModalOfClass(const char* className, std::function<void(QWidget*)> action,
                             int timeoutMs)
{
    return arrange([className](QWidget* w) { return w->inherits(className); }, std::move(action),
                   timeoutMs, QString::fromLatin1(className));
}

} // namespace corvane::testing
