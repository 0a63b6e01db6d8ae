#include "core/restore/relocation_list.h"

#include <QStringList>

namespace corvane {

QString formatRelocationList(const std::vector<FileRelocation>& relocations)
{
    QStringList items;
    for (const FileRelocation& r : relocations) {
        items.append(QLatin1Char('[') + r.logicalName + QLatin1Char(']'));
        items.append(QLatin1Char('[') + r.physicalName.text() + QLatin1Char(']'));
    }
    return items.join(QLatin1Char(','));
}

std::optional<std::vector<FileRelocation>> parseRelocationList(const QString& text)
{
    std::vector<FileRelocation> relocations;
    if (text.isEmpty())
        return relocations;
    QStringList items;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text.at(pos) != QLatin1Char('['))
            return std::nullopt;
        const qsizetype separator = text.indexOf(QStringLiteral("],["), pos + 1);
        const qsizetype end = separator >= 0 ? separator : text.size() - 1;
        if (text.at(end) != QLatin1Char(']') || end <= pos)
            return std::nullopt;
        items.append(text.mid(pos + 1, end - pos - 1));
        pos = end + 2; // past "]," to the next "["
    }
    if (items.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < items.size(); i += 2)
        relocations.push_back(FileRelocation{items.at(i), ServerPath(items.at(i + 1))});
    return relocations;
}

} // namespace corvane
