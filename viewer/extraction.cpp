// Extraction: the core's plan, the files it would replace, then the writes.
#include "extraction.h"
#include "fileio/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lvview {

namespace {

// Collects only the file names, without their directories, of the planned files that already
// exist, for the question put to the user.
QStringList existingFiles(const lv::ExtractionPlan &plan)
{
    QStringList existing;
    for (const lv::ExtractedFile &planned : plan.files)
        if (QFileInfo::exists(planned.path))
            existing << QFileInfo(planned.path).fileName();
    return existing;
}

} // namespace

// The steps run in this order: check that the file is a library, open it, plan, ask about
// replacing files, create the directory, and then write. Nothing is written unless the plan has no
// failures and the question, when one is needed, is answered yes. If a write fails partway, the
// files already written stay on disk and remain listed in written.
bool extractEntries(const OpenedFile &file, const std::vector<int> &rows, const QString &directory,
                    const ReplaceQuestion &mayReplace, QStringList *written, QString *error)
{
    if (!file.isLibrary()) {
        *error = QStringLiteral("only a library's entries are extracted");
        return false;
    }
    QFile library(file.path());
    if (!library.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("it cannot be opened: %1").arg(library.errorString());
        return false;
    }
    const lv::ExtractionPlan plan = lv::planExtraction(library, file.listing(), rows, directory);
    if (!plan.failures.isEmpty()) {
        *error = plan.failures.constFirst();
        return false;
    }
    const QStringList existing = existingFiles(plan);
    if (!existing.isEmpty() && !mayReplace(existing)) {
        *error = QStringLiteral("nothing extracted: files would be replaced");
        return false;
    }
    // The directory is created only after the question, so a refusal leaves no new directory
    // behind.
    if (!QDir().mkpath(directory)) {
        *error = QStringLiteral("%1 cannot be created").arg(directory);
        return false;
    }
    // Each planned entry's bytes are read through the same open library, located by the entry's
    // index in the listing.
    for (const lv::ExtractedFile &planned : plan.files) {
        const std::optional<QByteArray> bytes =
            lv::readLibraryEntryBytes(library, file.listing().entries.at(size_t(planned.index)), error);
        if (!bytes || !lv::writeFileDurably(planned.path, *bytes, error))
            return false;
        written->append(planned.path);
    }
    return true;
}

} // namespace lvview
