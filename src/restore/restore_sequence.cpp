#include "restore/restore_sequence.h"

#include "core/outcome/program_places.h"
#include "core/server/progress_sink.h"
#include "core/session/server_session.h"
#include "core/settings/backup_path_setting.h"
#include "core/text/product_texts.h"
#include "core/text/trim_spaces.h"
#include "restore/restore_texts.h"
#include "ui/busy_guard.h"
#include "ui/operation_runner.h"
#include "ui/prompter.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace corvane::ui {

namespace {

// The sequence's questions, asked on the UI thread while the run waits for the answer.
class PageDecisions final : public RestoreDecisions
{
public:
    PageDecisions(const DialogContext& context, QWidget* page, OperationRunner& runner,
                  const RestoreSequence::Page& answers)
        : m_context(context), m_page(page), m_runner(runner), m_confirm(answers.confirm),
          m_overwritten(answers.overwrittenAccountSet)
    {
    }

    void connectionCheckFailed(const QString& serverName) override
    {
        m_runner.ask(
            [&] { m_context.prompter.information(m_page, connectionCheckFailedText(serverName)); });
    }

    bool repairLeftSingleUser(const QString& databaseName, const TargetAccess& found) override
    {
        const QString question =
            (leftSingleUserLines(databaseName, found) << repairUserAccessQuestion())
                .join(texts::crLf);
        return m_runner.ask([&] { return m_context.prompter.questionDefaultNo(m_page, question); });
    }

    void targetRestoring(const QString& databaseName) override
    {
        m_runner.ask(
            [&] { m_context.prompter.information(m_page, targetRestoringText(databaseName)); });
    }

    bool confirmRestore(const BackupSetHeader&) override
    {
        return !m_confirm || m_runner.ask([&] { return m_confirm(); });
    }

    bool restoreFromOtherDatabase(const BackupSetHeader& set,
                                  const QString& targetDatabase) override
    {
        const QString when = set.backupStartDate.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
        const QString question =
            restore::otherDatabaseQuestion(set.databaseName, when, targetDatabase) +
            restore::overwrittenLine(m_overwritten, targetDatabase);
        return m_runner.ask([&] { return m_context.prompter.questionDefaultNo(m_page, question); });
    }

    // The backup folder setting, else one the operator picks.
    std::optional<ServerPath> safetyFolder() override
    {
        return m_runner.ask([&]() -> std::optional<ServerPath> {
            const BackupPathLoad loaded = loadBackupPath(m_context.places.backupPathSetting());
            if (!trimSpaces(loaded.folder).isEmpty())
                return ServerPath(loaded.folder);
            return pickSafetyFolder();
        });
    }

    // Said in Chinese (the server's own text is English), then the folder picker.
    std::optional<ServerPath> safetyFolderUnusable(const ServerPath& folder,
                                                   const Outcome&) override
    {
        return m_runner.ask([&]() -> std::optional<ServerPath> {
            m_context.prompter.information(m_page,
                                           restore::safetyFolderUnusableText(folder.text()));
            return pickSafetyFolder();
        });
    }

    bool safetyBackupUnlogged(const Error& reason) override
    {
        return m_runner.ask([&] {
            return m_context.prompter.questionDefaultNo(
                m_page, restore::safetyBackupUnloggedQuestion(errorText(reason)));
        });
    }

    bool restoreWithoutSafetyBackup(const QString& databaseName, const Outcome& failure) override
    {
        const QString reason = failure.refused() ? failure.message : errorText(failure);
        return m_runner.ask([&] {
            return m_context.prompter.questionDefaultNo(
                m_page, restore::safetyBackupFailedQuestion(databaseName, reason));
        });
    }

    bool closeSessionsInTheWay(const QString& databaseName, const SessionsInTheWay& found) override
    {
        const QString lines = sessionsInTheWayLines(found).join(texts::crLf);
        return m_runner.ask([&] {
            return m_context.prompter.questionDefaultNo(
                m_page, restore::sessionsQuestion(databaseName, lines));
        });
    }

private:
    // On the UI thread: the folder picker; nothing when cancelled.
    std::optional<ServerPath> pickSafetyFolder()
    {
        const std::optional<QString> chosen = m_context.prompter.chooseFolder(
            m_page, restore::kSafetyFolderPickerTitle, QDir::toNativeSeparators(QDir::rootPath()));
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        // Picked on this machine's disk; the server writes there by the same name.
        return ServerPath::asWrittenHere(QDir::toNativeSeparators(*chosen));
    }

    const DialogContext& m_context;
    QWidget* m_page;
    OperationRunner& m_runner;
    const std::function<bool()>& m_confirm;
    const QString& m_overwritten;
};

} // namespace

RestoreSequence::RestoreSequence(const DialogContext& context, QWidget* page,
                                 OperationRunner* runner, QPushButton* restoreButton,
                                 QProgressBar* progress, ErrorLayout layout)
    : m_context(context), m_page(page), m_runner(runner), m_button(restoreButton),
      m_progress(progress), m_layout(layout)
{
}

// The sequence off the UI thread: hourglass and disabled button while the server works,
// progress from the server's percent complete, the window repainting meanwhile.
template <class F> auto RestoreSequence::run(F&& sequence)
{
    BusyGuard busy(m_button);
    m_progress->setValue(0);
    ProgressSink sink;
    QObject::connect(&sink, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
    return m_runner->run([&](std::stop_token stop) { return sequence(&sink, stop); }, &busy);
}

void RestoreSequence::tell(const Outcome& outcome, const Page& page, const QString& found)
{
    // After a lost connection the page's own box ends with one line saying what was found.
    const QString foundLine = found.isEmpty() ? QString() : texts::crLf + found;
    if (outcome.succeeded()) {
        m_progress->setValue(100);
        m_context.prompter.information(m_page, outcome.message + foundLine);
        return;
    }
    m_progress->setValue(0);
    if (outcome.refused()) {
        if (!page.tellInputRefusal || !page.tellInputRefusal(outcome))
            m_context.prompter.error(m_page, outcome.message);
    } else if (outcome.failed()) {
        const Error error = outcome.error.value_or(Error{});
        m_context.prompter.plain(m_page, (m_layout == ErrorLayout::DescriptionCrLfNumber
                                              ? errorText(error)
                                              : error.description + QString::number(error.number)) +
                                             foundLine);
    }
}

void RestoreSequence::restoreOver(const RestoreOverRequest& request, const Page& page)
{
    if (isRestoring())
        return;
    m_inSequence = true;
    const auto done = qScopeGuard([this] { m_inSequence = false; });
    PageDecisions decisions(m_context, m_page, *m_runner, page);
    RestoreOverResult result = run([&](ProgressSink* sink, std::stop_token stop) {
        return restoreOverAccountSet(m_context.session, request, decisions, m_context.clock, sink,
                                     stop);
    });
    if (result.declined != RestoreDeclined::None) {
        m_progress->setValue(0);
        return;
    }
    if (result.outcome.succeeded()) {
        result.outcome.message = page.successText;
        if (!result.safetyBackupFile.isEmpty())
            result.outcome.message += texts::crLf + safetyBackupLine(result);
    }
    tell(result.outcome, page, result.found);
}

void RestoreSequence::restoreAsNew(const RestoreAsNewRequest& request, const Page& page)
{
    if (isRestoring())
        return;
    m_inSequence = true;
    const auto done = qScopeGuard([this] { m_inSequence = false; });
    PageDecisions decisions(m_context, m_page, *m_runner, page);
    RestoreAsNewResult result = run([&](ProgressSink* sink, std::stop_token stop) {
        return restoreAsNewAccountSet(m_context.session, request, decisions, sink, stop);
    });
    if (result.declined != RestoreDeclined::None) {
        m_progress->setValue(0);
        return;
    }
    if (result.outcome.succeeded())
        result.outcome.message = page.successText;
    tell(result.outcome, page);
}

} // namespace corvane::ui
