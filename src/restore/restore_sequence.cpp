#include "restore/restore_sequence.h"

#include "core/backuplog/backup_log_store.h"
#include "core/outcome/program_places.h"
#include "core/restore/safety_backup.h"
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

RestoreSequence::RestoreSequence(const DialogContext& context, QWidget* page,
                                 OperationRunner* runner, QPushButton* restoreButton,
                                 QProgressBar* progress, ErrorLayout layout)
    : m_context(context), m_page(page), m_runner(runner), m_button(restoreButton),
      m_progress(progress), m_layout(layout)
{
}

// One step's server work: hourglass and disabled button for exactly its duration, progress
// from the server's percent complete, the window repainting meanwhile.
template <class F> auto RestoreSequence::serverWork(F&& work)
{
    const BusyGuard busy(m_button);
    m_progress->setValue(0);
    ProgressSink sink;
    QObject::connect(&sink, &ProgressSink::percentChanged, m_progress, &QProgressBar::setValue);
    return m_runner->run([&](std::stop_token stop) { return work(&sink, stop); });
}

void RestoreSequence::showError(const Error& error)
{
    m_progress->setValue(0);
    const QString text = m_layout == ErrorLayout::DescriptionCrLfNumber
                             ? errorText(error)
                             : error.description + QString::number(error.number);
    m_context.prompter.plain(m_page, text);
}

void RestoreSequence::tell(const Outcome& outcome)
{
    if (outcome.succeeded()) {
        m_context.prompter.information(m_page, outcome.message);
    } else if (outcome.refused()) {
        m_progress->setValue(0);
        m_context.prompter.error(m_page, outcome.message);
    } else if (outcome.failed()) {
        showError(outcome.error.value_or(Error{}));
    }
}

std::optional<QString> RestoreSequence::safetyFolder()
{
    const BackupPathLoad loaded = loadBackupPath(m_context.places.backupPathSetting());
    if (!trimSpaces(loaded.folder).isEmpty())
        return loaded.folder;
    const std::optional<QString> chosen = m_context.prompter.chooseFolder(
        m_page, restore::kSafetyFolderPickerTitle, QDir::toNativeSeparators(QDir::rootPath()));
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(*chosen);
}

bool RestoreSequence::confirmCloseConnections(const QString& database)
{
    const SessionsInTheWay found = serverWork([&](ProgressSink*, std::stop_token) {
        return sessionsInTheWay(m_context.session, database);
    });
    return m_context.prompter.questionDefaultNo(
        m_page,
        restore::sessionsQuestion(database, sessionsInTheWayLines(found).join(texts::crLf)));
}

void RestoreSequence::restoreOver(RestoreOverRequest request, const Steps& steps)
{
    if (isRestoring())
        return;
    m_inSequence = true;
    const auto done = qScopeGuard([this] { m_inSequence = false; });
    const RestoreOverCheck check = serverWork([&](ProgressSink*, std::stop_token) {
        return checkRestoreOver(m_context.session, request);
    });
    if (!check.outcome.succeeded())
        return tell(check.outcome);
    if (const auto refused = otherDatabaseRefusal(check.set, steps.requiredDatabase))
        return tell(*refused);
    if (steps.confirm && !steps.confirm())
        return;
    if (check.otherDatabase) {
        const QString when = check.set.backupStartDate.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
        if (!m_context.prompter.questionDefaultNo(
                m_page,
                restore::otherDatabaseQuestion(check.set.databaseName, when, check.database)))
            return;
        request.allowOtherDatabase = true;
    }

    QString safetyFile;
    if (m_context.session.settings().restoreSafetyBackup) {
        const std::optional<QString> folder = safetyFolder();
        if (!folder)
            return;
        const BackupLogStore log(m_context.places.backupLog());
        const BackupOutcome safety = serverWork([&](ProgressSink* sink, std::stop_token stop) {
            return makeSafetyBackup(m_context.session, check.database, request.accountSetName,
                                    *folder, log, m_context.clock, sink, stop);
        });
        if (safety.outcome.succeeded() || safety.outcome.serverChanged) {
            safetyFile = safety.entry.filePath;
        } else if (!m_context.prompter.questionDefaultNo(
                       m_page,
                       restore::safetyBackupFailedQuestion(
                           check.database, safety.outcome.refused() ? safety.outcome.message
                                                                    : errorText(safety.outcome)))) {
            m_progress->setValue(0);
            return;
        }
    }

    RestoreOverOutcome result = serverWork([&](ProgressSink* sink, std::stop_token stop) {
        return runRestoreOver(m_context.session, check, request, sink, stop);
    });
    if (isDatabaseInUse(result.outcome)) {
        if (!confirmCloseConnections(check.database)) {
            m_progress->setValue(0);
            return;
        }
        request.closeOtherConnections = true;
        result = serverWork([&](ProgressSink* sink, std::stop_token stop) {
            return runRestoreOver(m_context.session, check, request, sink, stop);
        });
    }
    if (result.outcome.succeeded()) {
        m_progress->setValue(100);
        result.outcome.message = steps.successText;
        if (!safetyFile.isEmpty())
            result.outcome.message += texts::crLf + texts::safetyBackupMade(safetyFile);
    }
    tell(result.outcome);
}

void RestoreSequence::restoreAsNew(const RestoreAsNewRequest& request, const Steps& steps)
{
    if (isRestoring())
        return;
    m_inSequence = true;
    const auto done = qScopeGuard([this] { m_inSequence = false; });
    const Outcome checked = serverWork([&](ProgressSink*, std::stop_token) {
        return checkRestoreAsNew(m_context.session, request, steps.requiredDatabase);
    });
    if (!checked.succeeded())
        return tell(checked);
    if (steps.confirm && !steps.confirm())
        return;
    Outcome outcome = serverWork([&](ProgressSink* sink, std::stop_token stop) {
        return restoreAsNewAccountSet(m_context.session, request, sink, stop);
    });
    if (outcome.succeeded()) {
        m_progress->setValue(100);
        outcome.message = steps.successText;
    }
    tell(outcome);
}

} // namespace corvane::ui
