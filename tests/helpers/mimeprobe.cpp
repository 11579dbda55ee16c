// What Qt's MIME database, as the desktop finds it, makes of files, for the
// test of the MIME package: the database is read from the XDG data
// directories of the environment, which must be set before the program
// starts, hence a process of its own.
//
//     mimeprobe PATH...
//
// prints one line per path: the type its content gives, then the type its
// name gives, tab-separated.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QMimeDatabase database;
    QTextStream out(stdout);
    for (const QString &path : application.arguments().mid(1))
        out << database.mimeTypeForFile(path, QMimeDatabase::MatchContent).name() << '\t'
            << database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name() << '\n';
    return 0;
}
