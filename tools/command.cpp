// The command table, failures and the file handling shared by the commands.
#include "command.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace tool {

std::map<QString, Command> &commandTable()
{
    static std::map<QString, Command> table;
    return table;
}

Registration::Registration(const QString &name, Command command)
{
    commandTable().emplace(name, std::move(command));
}

CommandError::CommandError(QString subject, QString reason)
    : subject(std::move(subject)), reason(std::move(reason))
{
}

void failWith(const QString &subject, const QString &reason)
{
    throw CommandError(subject, reason);
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QStringList commandArguments(const QCommandLineParser &parser)
{
    return parser.positionalArguments().mid(1);
}

QString outputPath(const QCommandLineParser &parser)
{
    const QString path = parser.value(QStringLiteral("output"));
    if (path.isEmpty())
        failWith(QString(), QStringLiteral("no output file given (-o FILE)"));
    return path;
}

void writeFileOrFail(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failWith(path, QStringLiteral("it cannot be written: %1").arg(file.errorString()));
}

QByteArray readFileOrFail(const QString &path)
{
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        failWith(path, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return file.readAll();
}

void loadSlide(const QStringList &args, LoadedSlide &slide)
{
    if (args.size() != 1)
        failWith(QString(), QStringLiteral("expected one slide file"));
    slide.source = args.at(0);
    QString why;
    if (!lv::readSlideFile(slide.source, slide.holder.slide, &why))
        failWith(slide.source, why);
}

} // namespace tool
