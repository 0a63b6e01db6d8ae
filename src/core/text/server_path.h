#pragma once

#include <QString>

#include <utility>

namespace corvane {

// A path the SQL Server resolves on its own disk: a backup file, a database file, a folder it
// writes to. Held as written (either separator, whatever this machine uses) and handed to the
// server unchanged; a path of this machine's disk becomes one only through asWrittenHere().
class ServerPath
{
public:
    ServerPath() = default;
    explicit ServerPath(QString text) : m_text(std::move(text)) {}

    // A file or folder of this machine's disk that the server is to open by the same name:
    // the tool is usually run on the server's own machine, and the server resolves the path
    // itself.
    static ServerPath asWrittenHere(const QString& localPath) { return ServerPath(localPath); }

    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The same name read as a path of this machine's disk, for the checks made here on
    // purpose; it names the server's file when the tool runs on the server's machine.
    const QString& sameFileOnThisMachine() const { return m_text; }

    // The folder part, with its separator; empty when there is none.
    ServerPath folder() const;
    // The path with a separator at its end (the one it already uses, "/" otherwise); empty
    // stays empty.
    ServerPath withTrailingSeparator() const;
    // The text immediately followed by `tail` (a folder ending in its separator and a name).
    ServerPath followedBy(const QString& tail) const { return ServerPath(m_text + tail); }
    // Leading and trailing spaces removed, as trimSpaces does.
    ServerPath spacesTrimmed() const;

    bool operator==(const ServerPath&) const = default;

private:
    QString m_text;
};

} // namespace corvane
