#include "core/server/certificate_refusal.h"

namespace corvane {

namespace {

// SEC_E_UNTRUSTED_ROOT, SEC_E_WRONG_PRINCIPAL, CERT_E_UNTRUSTEDROOT, CERT_E_CN_NO_MATCH,
// CERT_E_EXPIRED, as the drivers give them for the native error (signed 32-bit).
constexpr int certificateCodes[] = {-2146893019, -2146893022, -2146762487, -2146762481,
                                    -2146762495};

} // namespace

bool isCertificateRefusal(const ServerMessages& messages)
{
    for (const ServerMessage& m : messages) {
        if (m.text.contains(QStringLiteral("certificate"), Qt::CaseInsensitive) ||
            m.text.contains(QStringLiteral("证书")))
            return true;
        for (const int code : certificateCodes) {
            if (m.number == code)
                return true;
        }
    }
    return false;
}

std::optional<ServerError> certificateRefusal(const ServerError& error, DriverFamily family,
                                              bool trustServerCertificate)
{
    ServerMessages messages = error.messages();
    if (messages.empty())
        messages.push_back(ServerMessage{error.sqlState(), error.number(), error.description()});
    if (!isCertificateRefusal(messages))
        return std::nullopt;
    QString advice = QStringLiteral("服务器的证书没有通过验证 (自签名、不受信任、已过期或与服务器名"
                                    "不符)。");
    if (!takesTrustServerCertificate(family))
        advice += QStringLiteral("所用的 ODBC 驱动程序不能跳过证书验证: 请把 corvane.ini 的 "
                                 "[Server] Encryption 改为 request (只加密登录), 或安装 ODBC "
                                 "Driver 18 for SQL Server 后设置 TrustServerCertificate=true, "
                                 "或为服务器换上受信任的证书");
    else if (!trustServerCertificate)
        advice += QStringLiteral("信任这台服务器时, 请在 corvane.ini 的 [Server] 中设置 "
                                 "TrustServerCertificate=true (与 Encryption=require 一起使用); "
                                 "或把 Encryption 改为 request (只加密登录), 或为服务器换上受信任"
                                 "的证书");
    else
        advice += QStringLiteral("TrustServerCertificate=true 已经设置, 驱动程序仍然拒绝: "
                                 "请为服务器换上受信任的证书, 或检查服务器名是否与证书一致");
    return ServerError(advice + QStringLiteral("\r\n") + error.description(), error.number(),
                       error.sqlState(), error.messages());
}

} // namespace corvane
