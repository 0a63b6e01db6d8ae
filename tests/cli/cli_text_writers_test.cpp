// The listings' row writers against what they replace: JsonObjectWriter writes what QJsonDocument
// writes of the same object, FieldLine the line CliOutput::line() makes of the same fields.

#include "cli/cli_output.h"
#include "cli/field_line.h"
#include "cli/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane::cli {
namespace {

const QString kValues[] = {
    QString(),
    QStringLiteral("Customer"),
    QStringLiteral("凭证"),
    QStringLiteral("quote\" back\\slash /"),
    QStringLiteral("tab\tline\nreturn\rend"),
    QStringLiteral("\u0001\u001f\u007f\u0085\u009f\u00a0"),
    QStringLiteral("\x1b[31mred"),
    QStringLiteral("emoji \U0001F600 and 𠀀"),
    QString(QChar(0xd800)) + QStringLiteral("lone surrogate"),
    QStringLiteral("trailing high ") + QChar(0xdbff),
    QString(300, QLatin1Char('x')) + QStringLiteral("长"),
};

TEST(CliTextWriters, JsonObjectWriterWritesWhatQJsonDocumentWrites)
{
    QByteArray written;
    for (const QString& a : kValues) {
        for (const bool flag : {false, true}) {
            SCOPED_TRACE(a.toStdString());
            written.clear(); // the buffer is reused from row to row, as a listing does
            JsonObjectWriter(written)
                .add("id", qint64(9007199254740991))
                .add("isSystem", flag)
                .add("name", a)
                .add("schema", kValues[3]);
            // A lone surrogate is no character: written as toUtf8() writes it, '?', as before.
            const QString name = QString::fromUtf8(a.toUtf8());
            const QJsonObject object{{QStringLiteral("id"), qint64(9007199254740991)},
                                     {QStringLiteral("isSystem"), flag},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("schema"), kValues[3]}};
            EXPECT_EQ(written, QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
    }
}

TEST(CliTextWriters, FieldLineWritesTheLineOfEscapedFields)
{
    QByteArray written;
    for (const QString& a : kValues) {
        for (const QString& b : kValues) {
            written.clear();
            FieldLine(written).add(qint64(-42)).add(a).add(b).add(7);
            const QString line = QStringLiteral("-42\t") + CliOutput::field(a) + QLatin1Char('\t') +
                                 CliOutput::field(b) + QStringLiteral("\t7");
            EXPECT_EQ(written, CliOutput::shown(line).toUtf8() + '\n')
                << a.toStdString() << " | " << b.toStdString();
        }
    }
}

} // namespace
} // namespace corvane::cli
