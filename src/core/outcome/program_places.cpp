#include "core/outcome/program_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace corvane {

namespace {

const QString backupLogName = QStringLiteral("Backup.mdb");
const QString registryScriptName = QStringLiteral("ztdb.sql");

QString asDirectory(const QString& directory)
{
    QString native = QDir::toNativeSeparators(directory);
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

// Copies `name` from the program directory unless the data directory has it. A copy of a file
// installed read-only must still be writable by its new owner.
QString seedFile(const ProgramPlaces& places, const QString& name)
{
    const QString target = places.file(name);
    if (QFileInfo::exists(target))
        return {};
    const QString source = places.programDirectory() + name;
    if (!QFileInfo::exists(source))
        return QStringLiteral("程序文件夹中没有 %1").arg(name);
    if (!QFile::copy(source, target))
        return QStringLiteral("无法把 %1 复制到 %2").arg(name, places.directory());
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner |
                                      QFileDevice::ReadOwner);
    return {};
}

} // namespace

ProgramPlaces::ProgramPlaces(const QString& directory)
    : ProgramPlaces(directory, directory, Form::Given)
{
}

ProgramPlaces::ProgramPlaces(const QString& directory, const QString& programDirectory, Form form)
    : m_directory(asDirectory(directory)), m_programDirectory(asDirectory(programDirectory)),
      m_form(form)
{
}

ProgramPlaces ProgramPlaces::ofThisProgram()
{
    Situation situation;
    situation.home = qEnvironmentVariable("CORVANE_HOME");
    situation.programDirectory = QCoreApplication::applicationDirPath();
    if (situation.home.isEmpty()) {
        situation.userDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        situation.programWritable = canWriteIn(situation.programDirectory);
    }
    const ProgramPlaces places = choose(situation);
    places.seedUserFolder();
    return places;
}

ProgramPlaces ProgramPlaces::choose(const Situation& situation)
{
    if (!situation.home.isEmpty())
        return ProgramPlaces(situation.home, situation.home, Form::Home);
    const QString program = asDirectory(situation.programDirectory);
    // No per-user folder to be had (no home directory): the program directory is all there is.
    const bool portable = situation.programWritable && QFileInfo::exists(program + backupLogName) &&
                          !QFileInfo::exists(program + installedMarker());
    if (portable || situation.userDirectory.isEmpty())
        return ProgramPlaces(program, program, Form::Portable);
    return ProgramPlaces(situation.userDirectory, program, Form::PerUser);
}

QString ProgramPlaces::seedUserFolder() const
{
    if (m_form != Form::PerUser)
        return {};
    if (!QDir().mkpath(dataFolder()))
        return QStringLiteral("无法建立文件夹 %1").arg(dataFolder());
    QStringList problems;
    for (const QString& name : {backupLogName, registryScriptName}) {
        const QString problem = seedFile(*this, name);
        if (!problem.isEmpty())
            problems.append(problem);
    }
    return problems.join(QLatin1Char('\n'));
}

bool ProgramPlaces::canWriteIn(const QString& directory)
{
    QTemporaryFile probe(asDirectory(directory) + QStringLiteral(".corvane-probe-XXXXXX"));
    return probe.open();
}

QString ProgramPlaces::installedMarker()
{
    return QStringLiteral("installed.txt");
}

QString ProgramPlaces::applicationName()
{
    return QStringLiteral("Corvane");
}

QString ProgramPlaces::file(const QString& relativeName) const
{
    return m_directory + QDir::toNativeSeparators(relativeName);
}

QString ProgramPlaces::shippedFile(const QString& relativeName) const
{
    const QString kept = file(relativeName);
    if (m_directory == m_programDirectory || QFileInfo::exists(kept))
        return kept;
    return m_programDirectory + QDir::toNativeSeparators(relativeName);
}

QString ProgramPlaces::backupLog() const
{
    return file(backupLogName);
}

QString ProgramPlaces::backupPathSetting() const
{
    return file(QStringLiteral("TarnelConfig.ini"));
}

QString ProgramPlaces::registryScript() const
{
    return shippedFile(registryScriptName);
}

QString ProgramPlaces::serverSettings() const
{
    return file(QStringLiteral("corvane.ini"));
}

QString ProgramPlaces::templateBackup() const
{
    return shippedFile(templateRelativeName());
}

QString ProgramPlaces::dataFolder() const
{
    return file(QStringLiteral("data/"));
}

QString ProgramPlaces::describe() const
{
    switch (m_form) {
    case Form::Home:
        return QStringLiteral("数据文件夹: %1 (由 CORVANE_HOME 指定)").arg(m_directory);
    case Form::PerUser:
        return QStringLiteral("数据文件夹: %1 (每个用户一份; 程序文件夹 %2 是安装的、不可写或没有 "
                              "Backup.mdb)")
            .arg(m_directory, m_programDirectory);
    case Form::Portable:
    case Form::Given:
        break;
    }
    return QStringLiteral("数据文件夹: %1 (程序文件夹, 便携方式)").arg(m_directory);
}

QString ProgramPlaces::templateRelativeName()
{
    return QDir::toNativeSeparators(QStringLiteral("data/quvex"));
}

} // namespace corvane
