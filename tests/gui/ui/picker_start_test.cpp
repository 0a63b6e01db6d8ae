// Where the file pickers open: the folder of what the box holds, when this machine has it.

#include "ui/picker_start.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using corvane::ui::pickerStartFolder;

TEST(PickerStart, TheTypedFilesFolderElseTheFallbackElseTheDefault)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString backups = home.path() + QStringLiteral("/backups");
    const QString other = home.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(backups));
    ASSERT_TRUE(QDir().mkpath(other));
    struct Case
    {
        const char* what;
        QString typed;
        QString fallback;
        QString expected;
    };
    const Case cases[] = {
        {"a file typed in a folder here", backups + QStringLiteral("/ZT001.bak"), other,
         backups + QLatin1Char('/')},
        {"spaces around it",
         QStringLiteral("  ") + backups + QStringLiteral("/a.bak "),
         {},
         backups + QLatin1Char('/')},
        {"the folder itself", backups, other, backups},
        {"a folder this machine lacks (the server's)", QStringLiteral("/no/such/dir/a.bak"), other,
         other},
        {"nothing typed", {}, other, other},
        {"nothing typed, no fallback", {}, {}, {}},
        {"a fallback that is gone", {}, home.path() + QStringLiteral("/gone"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickerStartFolder(c.typed, c.fallback).toStdString(), c.expected.toStdString())
            << c.what;
}
