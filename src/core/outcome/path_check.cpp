#include "core/outcome/path_check.h"

namespace corvane {

std::optional<Outcome> refuseNulInPath(const QString& path, Refusal field, const QString& fieldName)
{
    if (!path.contains(QChar(u'\0')))
        return std::nullopt;
    return Outcome::refusedWith(
        field,
        QStringLiteral("%1中含有空字符 (NUL), 不能使用。请重新选择或输入%1。").arg(fieldName));
}

} // namespace corvane
