#pragma once
// Driving modal dialogs from a test: exec() blocks the test function, so the test arranges the
// steps to run once the dialog is up, and checks once exec() has returned that they did:
//
//   auto logon = corvane::testing::whenModalOpens([](QWidget* dialog) {
//       QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
//   });
//   triggerTheCommandThatCallsExec();
//   CORVANE_VERIFY_MODAL(logon);
//
// A failed check inside the steps only leaves the steps' lambda, and a dialog they leave open
// would block exec() until CTest's time-out. So a dialog still open timeoutMs after the steps
// began is rejected (with any modal opened over it), and so are the modals in the way when the
// awaited one has not opened within timeoutMs; what went wrong is kept for the test function.

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace corvane::testing {

struct ModalState;

// One arranged set of steps. Destroying it stops the waiting, so nothing acts on a dialog of a
// later test; a failure nobody asked for by then fails the running test function.
class [[nodiscard]] ModalScript
{
public:
    explicit ModalScript(std::shared_ptr<ModalState> state);
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    ~ModalScript();

    // Empty when the steps ran on the dialog and it closed in time. Meant for after the call
    // that opened the dialog: nothing is awaited any more, a dialog not yet seen is a failure.
    QString failure();

private:
    std::shared_ptr<ModalState> state_;
};

// Runs action on the next modal widget that becomes active (QApplication::activeModalWidget,
// polled every few ms) within timeoutMs.
ModalScript whenModalOpens(std::function<void(QWidget* modal)> action, int timeoutMs = 10000);

// Like whenModalOpens, for a modal widget with this object name (e.g. "frmODBCLogon").
ModalScript whenModalNamed(const QString& objectName, std::function<void(QWidget* modal)> action,
                           int timeoutMs = 10000);

// Like whenModalOpens, for a modal widget of this class or one derived from it (e.g.
// "QMessageBox", for a box over a modal page that is itself the active modal widget till then).
ModalScript whenModalOfClass(const char* className, std::function<void(QWidget* modal)> action,
                             int timeoutMs = 10000);

} // namespace corvane::testing

// Fails the test function (and returns from it) when the script's steps did not run or left
// their dialog open.
#define CORVANE_VERIFY_MODAL(script)                                                               \
    do {                                                                                           \
        const QString corvaneModalFailure = (script).failure();                                    \
        QVERIFY2(corvaneModalFailure.isEmpty(), qPrintable(corvaneModalFailure));                  \
    } while (false)
