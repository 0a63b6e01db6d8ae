#include "ui/qt_prompter.h"

#include "ui/message_box_fit.h"

#include <QFileDialog>
#include <QMessageBox>

namespace corvane::ui {
namespace {

QMessageBox::Icon toQtIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The texts use CR LF between lines (as LastError does); a label wants LF.
QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Every box the prompter shows. The texts carry names from the server (account sets, files,
// error texts), so they are shown as typed: a "<b>" or "&lt;" in a name is no markup.
int execBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    QMessageBox box(icon, title, displayText(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    fitMessageBox(box);
    return box.exec();
}

std::optional<QString> chosenOrCancelled(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

void QtPrompter::message(QWidget* parent, PromptIcon icon, const QString& title,
                         const QString& text)
{
    execBox(parent, toQtIcon(icon), title, text, QMessageBox::Ok);
}

bool QtPrompter::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    return execBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtPrompter::askYesNoDefaultNo(QWidget* parent, const QString& title, const QString& text)
{
    return execBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::chooseOpenFile(QWidget* parent, const QString& title,
                                                  const QString& filter, const QString& startDir)
{
    return chosenOrCancelled(QFileDialog::getOpenFileName(parent, title, startDir, filter));
}

std::optional<QString> QtPrompter::chooseSaveFile(QWidget* parent, const QString& title,
                                                  const QString& filter, const QString& startDir)
{
    return chosenOrCancelled(QFileDialog::getSaveFileName(parent, title, startDir, filter));
}

std::optional<QString> QtPrompter::chooseFolder(QWidget* parent, const QString& title,
                                                const QString& startDir)
{
    return chosenOrCancelled(QFileDialog::getExistingDirectory(parent, title, startDir));
}

} // namespace corvane::ui
