#include "core/outcome/program_places.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;
using Form = ProgramPlaces::Form;

namespace {

QString slashed(const QString& path)
{
    return QDir::toNativeSeparators(path + QLatin1Char('/'));
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder as an installation leaves it: the empty log, the registry script and the
// template, all read-only, in a folder made read-only at the end.
class InstalledProgram
{
public:
    InstalledProgram()
    {
        writeFile(path() + QStringLiteral("/Backup.mdb"), "empty log");
        writeFile(path() + QStringLiteral("/ztdb.sql"), "CREATE TABLE ZTDB");
        writeFile(path() + QStringLiteral("/data/quvex"), "template");
        for (const char* name : {"/Backup.mdb", "/ztdb.sql", "/data/quvex"})
            QFile::setPermissions(path() + QLatin1String(name),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        setFolderWritable(false);
    }
    ~InstalledProgram() { setFolderWritable(true); }
    QString path() const { return m_dir.path(); }

private:
    void setFolderWritable(bool writable)
    {
        QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        if (writable)
            p |= QFileDevice::WriteOwner;
        for (const QString& dir : QStringList{path() + QStringLiteral("/data"), path()})
            QFile::setPermissions(dir, p);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(ProgramPlaces, FormFollowsHomeWritabilityAndTheBackupLog)
{
    QTemporaryDir withLog;
    QTemporaryDir withoutLog;
    QTemporaryDir installed;
    writeFile(withLog.filePath(QStringLiteral("Backup.mdb")), "log");
    writeFile(installed.filePath(QStringLiteral("Backup.mdb")), "log");
    writeFile(installed.filePath(ProgramPlaces::installedMarker()), "installed");
    const QString user = QStringLiteral("/home/u/.local/share/Corvane");
    const QString home = QStringLiteral("/srv/corvane-home");
    const struct
    {
        QString home;
        QString program;
        QString user;
        bool writable;
        Form form;
        QString directory;
    } cases[] = {
        // CORVANE_HOME wins over everything.
        {home, withLog.path(), user, true, Form::Home, slashed(home)},
        {home, withoutLog.path(), user, false, Form::Home, slashed(home)},
        // Portable: writable and holding the log.
        {{}, withLog.path(), user, true, Form::Portable, slashed(withLog.path())},
        // Installed: not writable, or no log there.
        {{}, withLog.path(), user, false, Form::PerUser, slashed(user)},
        {{}, withoutLog.path(), user, true, Form::PerUser, slashed(user)},
        // Installed, and writable all the same (root, an elevated administrator).
        {{}, installed.path(), user, true, Form::PerUser, slashed(user)},
        // No per-user folder to be had: the program folder is all there is.
        {{}, withoutLog.path(), {}, false, Form::Portable, slashed(withoutLog.path())},
    };
    for (const auto& c : cases) {
        const ProgramPlaces places = ProgramPlaces::choose({.home = c.home,
                                                            .programDirectory = c.program,
                                                            .userDirectory = c.user,
                                                            .programWritable = c.writable});
        SCOPED_TRACE(c.program.toStdString() + (c.writable ? " writable" : " read-only"));
        EXPECT_EQ(places.form(), c.form);
        EXPECT_EQ(places.directory(), c.directory);
        EXPECT_EQ(places.backupLog(), c.directory + QStringLiteral("Backup.mdb"));
        EXPECT_EQ(places.backupPathSetting(), c.directory + QStringLiteral("TarnelConfig.ini"));
        EXPECT_EQ(places.serverSettings(), c.directory + QStringLiteral("corvane.ini"));
        EXPECT_EQ(places.dataFolder(), c.directory + slashed(QStringLiteral("data")));
    }
}

TEST(ProgramPlaces, PortableFolderIsUsedAsItIs)
{
    QTemporaryDir program;
    QTemporaryDir user;
    writeFile(program.filePath(QStringLiteral("Backup.mdb")), "rows");
    ASSERT_TRUE(ProgramPlaces::canWriteIn(program.path()));
    const ProgramPlaces places =
        ProgramPlaces::choose({.programDirectory = program.path(),
                               .userDirectory = user.filePath(QStringLiteral("Corvane")),
                               .programWritable = ProgramPlaces::canWriteIn(program.path())});
    EXPECT_EQ(places.form(), Form::Portable);
    EXPECT_EQ(places.seedUserFolder(), QString());
    EXPECT_FALSE(QFileInfo::exists(user.filePath(QStringLiteral("Corvane"))));
    EXPECT_EQ(places.registryScript(), slashed(program.path()) + QStringLiteral("ztdb.sql"));
    EXPECT_EQ(places.templateBackup(),
              slashed(program.path()) + ProgramPlaces::templateRelativeName());
    EXPECT_TRUE(places.describe().contains(QStringLiteral("便携")));
}

TEST(ProgramPlaces, ReadOnlyProgramFolderIsSeenAsNotWritable)
{
    InstalledProgram program;
    if (ProgramPlaces::canWriteIn(program.path()))
        GTEST_SKIP() << "permissions do not stop this user (root): the choice is tested with an "
                        "injected answer below";
    EXPECT_FALSE(QFile(program.path() + QStringLiteral("/probe")).open(QIODevice::WriteOnly));
    QTemporaryDir user;
    const ProgramPlaces places = ProgramPlaces::choose({.programDirectory = program.path(),
                                                        .userDirectory = user.path(),
                                                        .programWritable = false});
    EXPECT_EQ(places.form(), Form::PerUser);
}

TEST(ProgramPlaces, InstalledProgramSeedsThePerUserFolderOnce)
{
    InstalledProgram program;
    QTemporaryDir base;
    const QString user = base.filePath(QStringLiteral("share/Corvane"));
    const ProgramPlaces places = ProgramPlaces::choose(
        {.programDirectory = program.path(), .userDirectory = user, .programWritable = false});
    ASSERT_EQ(places.form(), Form::PerUser);
    EXPECT_EQ(places.programDirectory(), slashed(program.path()));

    EXPECT_EQ(places.seedUserFolder(), QString());
    EXPECT_EQ(readFile(places.backupLog()), QByteArray("empty log"));
    EXPECT_EQ(places.registryScript(), slashed(user) + QStringLiteral("ztdb.sql"));
    EXPECT_EQ(readFile(places.registryScript()), QByteArray("CREATE TABLE ZTDB"));
    EXPECT_TRUE(QFileInfo(places.dataFolder()).isDir());
    // The copy of a read-only shipped file is the user's to write.
    EXPECT_TRUE(QFileInfo(places.backupLog()).permissions() & QFileDevice::WriteOwner);
    QFile log(places.backupLog());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    log.write("rows of this user");
    log.close();
    // The template stays where it was shipped, until the user's folder has one of its own.
    EXPECT_EQ(places.templateBackup(),
              slashed(program.path()) + ProgramPlaces::templateRelativeName());
    writeFile(places.file(QStringLiteral("data/quvex")), "own template");
    EXPECT_EQ(places.templateBackup(), slashed(user) + ProgramPlaces::templateRelativeName());

    // A later start keeps what the user has.
    EXPECT_EQ(places.seedUserFolder(), QString());
    EXPECT_EQ(readFile(places.backupLog()), QByteArray("rows of this user"));
    EXPECT_TRUE(places.describe().contains(places.directory()));
    EXPECT_TRUE(places.describe().contains(places.programDirectory()));
}

TEST(ProgramPlaces, SeedingTellsWhatTheProgramFolderLacks)
{
    QTemporaryDir program;
    QTemporaryDir user;
    const ProgramPlaces places = ProgramPlaces::choose({.programDirectory = program.path(),
                                                        .userDirectory = user.path(),
                                                        .programWritable = true});
    ASSERT_EQ(places.form(), Form::PerUser);
    const QString problems = places.seedUserFolder();
    EXPECT_TRUE(problems.contains(QStringLiteral("Backup.mdb"))) << problems.toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("ztdb.sql")));
    EXPECT_FALSE(QFileInfo::exists(places.backupLog()));
}

TEST(ProgramPlaces, CorvaneHomeOverridesTheProgramFolder)
{
    QTemporaryDir home;
    const QByteArray old = qgetenv("CORVANE_HOME");
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    const ProgramPlaces places = ProgramPlaces::ofThisProgram();
    if (old.isNull())
        qunsetenv("CORVANE_HOME");
    else
        qputenv("CORVANE_HOME", old);
    EXPECT_EQ(places.form(), Form::Home);
    EXPECT_EQ(places.directory(), slashed(home.path()));
    EXPECT_EQ(places.programDirectory(), slashed(home.path()));
    EXPECT_EQ(places.backupLog(), slashed(home.path()) + QStringLiteral("Backup.mdb"));
    // Nothing is copied into a home: it is set up by whoever names it.
    EXPECT_TRUE(QDir(home.path()).isEmpty());
    EXPECT_TRUE(places.describe().contains(QStringLiteral("CORVANE_HOME")));
}
