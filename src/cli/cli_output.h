#pragma once

#include <QJsonObject>
#include <QString>

namespace corvane {
struct Error;
}

namespace corvane::cli {

// Standard output and standard error of the command line, in UTF-8. In JSON
// mode standard output carries exactly one JSON document; messages still go to
// standard error.
class CliOutput
{
public:
    explicit CliOutput(bool json) : m_json(json) {}

    bool json() const { return m_json; }

    // A line of the plain-text result (ignored in JSON mode). CR LF inside
    // becomes LF.
    void line(const QString& text) const;
    // A message on standard error, whatever the mode.
    void message(const QString& text) const;
    // An error: the context line, then description and number, on standard error.
    void error(const QString& context, const Error& error) const;
    // The JSON document of the run (ignored in plain-text mode). "ok" is added.
    void document(QJsonObject object, bool ok) const;

    // Standard output goes through a buffer of fixed size, line by line when a terminal is
    // attached. flush() writes what is waiting (main calls it at the end).
    static void flush();
    // The reader of standard output went away (a closed pipe, `| head`): whatever follows is
    // dropped, and a listing should stop.
    static bool closed();
    // Writing to standard output failed otherwise (a full disk).
    static bool failed();
    // For a listing's row handler: throws OutputClosed when standard output is gone.
    static void stopWhenGone();

    // The text as one line: CR LF and LF replaced by blanks.
    static QString oneLine(const QString& text);
    // A value from the server or the log (a name, a path) as one field of text output: control
    // characters escaped ("\t", "\n", "\r", "\x1b", ...), so they can neither steer the
    // terminal nor break the tab-separated lines. JSON output carries values exactly.
    static QString field(const QString& value);
    // A text of the tool's own (a message, a result line) as it goes to the terminal: its line
    // breaks and tabs kept (CR LF as LF), every other control character escaped as field()
    // does, so a value inside that was not escaped where it was put in still cannot steer the
    // terminal.
    static QString shown(const QString& text);
    // An error's description as shown: the lines it was joined from (CR LF) kept as lines,
    // each line escaped as a field, since they are the server's texts.
    static QString shownDescription(const QString& description);

    static void write(int fd, const QString& text);
    // Bytes already in UTF-8, to standard output.
    static void writeBytes(const QByteArray& bytes);

private:
    bool m_json;
};

// Thrown by a listing that finds standard output closed, to end the statement it reads from.
struct OutputClosed
{
};

// A JSON document whose one array is written element by element as the rows arrive:
// {head members, "key": [elements], tail members, "ok": ...}. Nothing in text mode.
class JsonListing
{
public:
    JsonListing(const CliOutput& out, const QJsonObject& head, const QString& arrayKey);
    void append(const QJsonValue& element);
    // An element already written as JSON text (JsonObjectWriter).
    void appendText(const QByteArray& elementJson);
    void finish(const QJsonObject& tail, bool ok);

private:
    const CliOutput& m_out;
    QByteArray m_text; // reused for every element
    bool m_first = true;
    bool m_finished = false;
};

// {"description": ..., "number": ...}
QJsonObject errorObject(const Error& error);

} // namespace corvane::cli
