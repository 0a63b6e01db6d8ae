#include "cli/cli_context.h"

#include "cli/exit_status.h"
#include "cli/terminal.h"
#include "core/server/progress_sink.h"
#include "core/session/logon.h"

#include <QObject>

#include <cstdio>

namespace corvane::cli {

namespace {

const char passwordVariable[] = "CORVANE_PASSWORD";

std::optional<QString> passwordFromEnvironmentOrTerminal(const QString& login,
                                                         const QString& server)
{
    if (qEnvironmentVariableIsSet(passwordVariable))
        return qEnvironmentVariable(passwordVariable);
    return readHiddenLine(QStringLiteral("%1 在 %2 上的密码: ")
                              .arg(CliOutput::field(login), CliOutput::field(server)));
}

void writeProgressLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

CliContext::CliContext(Invocation invocation)
    : m_invocation(std::move(invocation)), m_output(m_invocation.json),
      m_arguments(m_invocation.arguments)
{
}

CliContext::~CliContext() = default;

bool CliContext::connect()
{
    std::optional<QString> password =
        passwordFromEnvironmentOrTerminal(m_invocation.login, m_invocation.server);
    if (!password) {
        m_output.message(
            QStringLiteral("没有密码: 请设置环境变量 CORVANE_PASSWORD, 或在终端上运行。"));
        m_output.document(
            {{QStringLiteral("error"), errorObject(Error{QStringLiteral("没有密码"), 0})}}, false);
        m_failureStatus = exitUsage;
        return false;
    }
    AppSettings settings = AppSettings::load(m_places.serverSettings());
    const bool encryptionOff =
        settings.encryption.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0;
    m_session = std::make_unique<ServerSession>(std::move(settings), m_places);
    const bool connected = tryLogon(*m_session, m_invocation.server, m_invocation.login, *password);
    password->fill(QChar(0));
    if (connected) {
        // Once per run: the operator should know the password crossed the network readable.
        if (m_session->server()->loginEncrypted() == false)
            m_output.message(
                (encryptionOff
                     ? QStringLiteral("注意: 设置不使用加密 (corvane.ini 的 [Server] "
                                      "Encryption=off), 与服务器 %1 的登录信息 (包括密码) "
                                      "以明文在网络上传送")
                     : QStringLiteral("注意: 服务器 %1 不提供加密连接, 登录信息 (包括密码) "
                                      "以明文在网络上传送"))
                    .arg(CliOutput::field(m_invocation.server)));
        return true;
    }

    m_output.error(connectionCheckFailedText(CliOutput::field(m_invocation.server)),
                   m_session->lastFailure());
    m_output.document({{QStringLiteral("error"), errorObject(m_session->lastFailure())}}, false);
    m_failureStatus = exitFailure;
    return false;
}

ProgressSink* CliContext::progress()
{
    if (!standardErrorIsTerminal())
        return nullptr;
    if (!m_progress) {
        m_progress = std::make_unique<ProgressSink>();
        // Direct: the percentages come from the worker and the percent monitor's thread while
        // this thread waits in the statement, without an event loop. The sink serialises them.
        QObject::connect(
            m_progress.get(), &ProgressSink::percentChanged, m_progress.get(),
            [](int percent) {
                writeProgressLine(QStringLiteral("\r%1%").arg(percent, 3) +
                                  (percent >= 100 ? QStringLiteral("\n") : QString()));
            },
            Qt::DirectConnection);
    }
    // One sink serves every operation of the run (backup-all): each counts from 0 again.
    m_progress->reset();
    return m_progress.get();
}

} // namespace corvane::cli
