#pragma once
// The files the program keeps (Backup.mdb, TarnelConfig.ini, corvane.ini, data/) and the files it
// ships (ztdb.sql, Backup.mdb empty, the template data/quvex), all named from one data directory
// and one program directory. The run's places are made once (ofThisProgram) and handed to whoever
// needs a file; tests make their own in a temporary directory.
//
// Which data directory a run uses:
// - $CORVANE_HOME when set (the demo, the command-line tests): kept and shipped files alike;
// - portable: the program directory itself when it is writable and holds Backup.mdb (a folder
//   copied anywhere, build/bin);
// - installed (Program Files, /usr/lib/corvane: not writable for the user, no Backup.mdb, or
//   marked by the installation with installedMarker()): a per-user folder
//   (QStandardPaths::AppDataLocation), given the shipped Backup.mdb and ztdb.sql the first time,
//   so every user keeps a backup log of their own. The marker keeps root or an elevated
//   administrator, for whom the folder is writable, out of the package's files: an upgrade would
//   replace a Backup.mdb kept there with the empty one.

#include <QString>

namespace corvane {

class ProgramPlaces
{
public:
    enum class Form
    {
        Given,    // one directory handed in (tests)
        Home,     // $CORVANE_HOME
        Portable, // the writable program directory holding Backup.mdb
        PerUser,  // the user's data folder beside an installed program
    };

    // What decides the form; gathered by ofThisProgram(), given by tests.
    struct Situation
    {
        QString home;             // $CORVANE_HOME, empty when unset
        QString programDirectory; // the executable's directory
        QString userDirectory;    // QStandardPaths::AppDataLocation
        bool programWritable = false;
    };

    // The file an installation puts into the program directory to say it is one.
    static QString installedMarker();

    // Both directories `directory`, in native separators, with the separator appended unless it
    // ends in one.
    explicit ProgramPlaces(const QString& directory);

    // The run's places: choose() on this process's situation, then seedUserFolder() when the
    // per-user folder is chosen. Needs the QCoreApplication (its name: applicationName()).
    static ProgramPlaces ofThisProgram();
    // The decision alone; touches no file except to look for Backup.mdb.
    static ProgramPlaces choose(const Situation& situation);
    // Gives the data directory what it lacks of the shipped Backup.mdb and ztdb.sql, and the
    // data/ folder. Only for Form::PerUser (a no-op otherwise). Returns a Chinese text of what
    // could not be done, empty on success; the run goes on either way (the files' own errors tell
    // the rest when they are used).
    QString seedUserFolder() const;
    // Whether a file can be made in `directory` now: tried, as access rights alone do not tell
    // on Windows (ACLs) nor for root.
    static bool canWriteIn(const QString& directory);
    // The name both front ends give QCoreApplication, so they share one per-user folder.
    static QString applicationName();

    Form form() const { return m_form; }
    // Where kept files are, ending in the separator.
    const QString& directory() const { return m_directory; }
    // Where the shipped files are, ending in the separator.
    const QString& programDirectory() const { return m_programDirectory; }
    // directory() + relativeName, in native separators.
    QString file(const QString& relativeName) const;

    QString backupLog() const;         // Backup.mdb
    QString backupPathSetting() const; // TarnelConfig.ini
    QString registryScript() const;    // ztdb.sql (the data directory's, else the program's)
    QString serverSettings() const;    // corvane.ini
    // data/quvex: the data directory's when it has one, else the program directory's.
    QString templateBackup() const;
    QString dataFolder() const; // data/, ending in the separator

    // One line in Chinese naming the data directory and why it is the one (for --help).
    QString describe() const;

    // "data/quvex" in this platform's separators: the name the missing-template message shows.
    static QString templateRelativeName();

private:
    ProgramPlaces(const QString& directory, const QString& programDirectory, Form form);
    // The data directory's file when it exists, else the program directory's.
    QString shippedFile(const QString& relativeName) const;

    QString m_directory;
    QString m_programDirectory;
    Form m_form = Form::Given;
};

} // namespace corvane
