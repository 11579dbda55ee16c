// A command that makes one change of a library of either kind through the
// core's kind-neutral functions, for tests that run changes as processes of
// their own:
//
//     librarychange add LIBRARY NAME FILE       (a slide, or a bitmap for an image library)
//     librarychange delete LIBRARY NAME
//     librarychange rename LIBRARY NAME NEWNAME
//
// Exits 0 on success; otherwise prints "librarychange: LIBRARY: why" and
// exits 1 (2 for arguments it does not take). Names are ASCII and written in
// the locale's encoding.
#include "LvImagesCore.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QTextStream err(stderr);
    const QString command = arguments.value(0);
    const int expected = command == QLatin1String("delete") ? 3 : 4;
    if (arguments.size() != expected
        || !(command == QLatin1String("add") || command == QLatin1String("delete") || command == QLatin1String("rename"))) {
        err << "librarychange: usage: add LIBRARY NAME FILE | delete LIBRARY NAME | rename LIBRARY NAME NEWNAME\n";
        return 2;
    }
    const QString library = arguments.at(1);
    const lv::NameCodec names(lv::localeEncoding());
    QString why;
    bool changed = false;
    if (command == QLatin1String("add")) {
        const std::optional<lv::LibraryListing> listing =
            lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), &why);
        if (!listing) {
            err << "librarychange: " << library << ": " << why << '\n';
            return 1;
        }
        lv::NewLibraryEntry entry{arguments.at(2), arguments.at(3), lv::ImageType::Slide};
        if (listing->kind == lv::LibraryKind::ImageLibrary)
            entry.type = lv::ImageType::Bitmap;
        changed = lv::addLibraryEntries(library, {entry}, 0, lv::ChangeOptions{names}, lv::ExistingName::Refused, &why);
    } else if (command == QLatin1String("delete")) {
        changed = lv::deleteLibraryEntries(library, arguments.at(2), lv::ChangeOptions{names}, &why).has_value();
    } else {
        changed = lv::renameLibraryEntry(library, arguments.at(2), arguments.at(3), lv::ChangeOptions{names}, &why);
    }
    if (!changed) {
        err << "librarychange: " << library << ": " << why << '\n';
        return 1;
    }
    return 0;
}
