// Changing a slide library: its directory read whole, a plan made from it,
// and the new library written beside the old one and renamed over it.
//
// A slide's bytes are everything from its position to the next entry's (to
// the end of the file for the last), so the zero padding some writers leave
// after an end record, and bytes after the last slide, travel with the slide
// they follow. Bytes between the directory and the first slide stay there,
// and the terminating entry keeps its own bytes, its position pointing where
// it pointed: at 0, at the first slide, at the end of the file, or at the
// same offset as before. So every slide the change leaves alone keeps its
// bytes, and a change undone by its opposite gives back the file byte for
// byte. A library written without a terminating entry gets one: without it,
// readers find the end of the directory only by where the first slide lies.
#include "slidelibeditor_p.h"

#include "slidelibdirectory_p.h"
#include "slidelibformat_p.h"
#include "base/entryname_p.h"
#include "base/librarylock_p.h"
#include "fileio/failure_p.h"
#include "fileio/exactio_p.h"
#include "fileio/durablewrite_p.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <memory>
#include <utility>

namespace lv {
inline namespace v2 {

namespace {

// The library as found, and where its parts lie.
struct FoundLibrary {
    QByteArray header;         // the 32 header bytes, kept as they are
    QByteArray records;        // the entries' directory records, in order
    QByteArray terminator;     // the terminating record; empty when there is none
    qint64 directoryEnd = 0;   // just after the terminating record, or the last entry
    qint64 dataStart = 0;      // the first slide's position; the end of the file when there is none
    LibraryListing listing;    // names undecoded, sizes to the next position
};

[[nodiscard]] bool readFoundLibrary(QFile &file, FoundLibrary *found, QString *error)
{
    const QString unreadable = QStringLiteral("its directory cannot be read: %1");
    found->header.resize(kSlideLibHeaderSize);
    if (!readExactly(file, found->header.data(), kSlideLibHeaderSize) || !file.seek(0))
        return failBecause(error, unreadable.arg(file.errorString()));
    if (!readSlideLibHeader(file, error))
        return false;
    LibraryListing &listing = found->listing;
    listing.kind = LibraryKind::SlideLibrary;
    listing.fileSize = file.size();
    walkSlideLibDirectory(file, [&](const SlideLibEntry &stored) {
        // The first slide's position tells how many entries there are, in a
        // well-made library: room for them all at once, within what the
        // file holds, spares the growing of the directory's copies.
        if (listing.entries.empty()) {
            const qint64 expected = (qMin(qint64(entryPosition(stored)), listing.fileSize) - kSlideLibHeaderSize)
                                    / kSlideLibEntrySize;
            listing.entries.reserve(size_t(qMax<qint64>(expected, 1)));
            found->records.reserve(int(qMax<qint64>(expected, 1) * kSlideLibEntrySize));
        }
        found->records.append(reinterpret_cast<const char *>(&stored), kSlideLibEntrySize);
        LibraryEntry entry;
        entry.name = QByteArray(stored.name, storedNameLength(stored.name, kSlideLibNameSize));
        entry.position = entryPosition(stored);
        listing.entries.push_back(std::move(entry));
        return true;
    });
    // The walk also ends where a read fails; a change made from the entries
    // read so far would drop the rest. So the record after the last entry
    // must show why the directory ended: a terminating entry, the first
    // slide, or the end of the file.
    const qint64 afterEntries = kSlideLibHeaderSize + qint64(kSlideLibEntrySize) * qint64(listing.entries.size());
    if (!file.seek(afterEntries))
        return failBecause(error, unreadable.arg(file.errorString()));
    const QByteArray next = file.read(kSlideLibEntrySize);
    const qint64 firstPosition = listing.entries.empty() ? -1 : listing.entries.front().position;
    if (next.size() == kSlideLibEntrySize && next.at(0) == 0)
        found->terminator = next;
    else if (afterEntries != firstPosition && listing.fileSize - afterEntries >= kSlideLibEntrySize)
        return failBecause(error, unreadable.arg(file.errorString()));
    found->directoryEnd = afterEntries + found->terminator.size();
    // With no slides, what follows the directory is all kept where it is.
    found->dataStart = listing.entries.empty() ? listing.fileSize : listing.entries.front().position;
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        LibraryEntry &entry = listing.entries[i];
        const qint64 end = i + 1 < listing.entries.size() ? listing.entries[i + 1].position : listing.fileSize;
        entry.size = end - entry.position;
    }
    if (found->dataStart < found->directoryEnd || found->dataStart > listing.fileSize)
        return failBecause(error, QStringLiteral("its first slide is said to lie at byte %1, %2; it cannot be changed "
                                                 "without losing bytes")
                                      .arg(found->dataStart)
                                      .arg(found->dataStart < found->directoryEnd
                                               ? QStringLiteral("inside its directory")
                                               : QStringLiteral("past its end (%1 bytes)").arg(listing.fileSize)));
    return true;
}

// A slide kept from the old library must lie whole inside it, after the one
// before it: the bytes the change copies are those.
[[nodiscard]] bool checkKept(const FoundLibrary &found, int index, QString *error)
{
    const LibraryEntry &entry = found.listing.entries[size_t(index)];
    if (entry.size < 0)
        return failBecause(error, QStringLiteral("the positions of its directory go backwards at entry #%1; it cannot "
                                                 "be changed without losing bytes")
                                      .arg(index + 1));
    if (entry.position + entry.size > found.listing.fileSize)
        return failBecause(error, QStringLiteral("entry #%1 lies past its end; it cannot be kept").arg(index + 1));
    return true;
}

// Where the terminating entry points once the data has moved: at the first
// slide or the end of the file if it did so; anywhere else (0 included) it
// stays.
uint32_t movedTerminatorPosition(uint32_t old, const FoundLibrary &found, qint64 newDataStart, qint64 newSize)
{
    if (old == found.dataStart)
        return uint32_t(newDataStart);
    if (old == found.listing.fileSize)
        return uint32_t(newSize);
    return old;
}

struct NewData {
    std::unique_ptr<QFile> file; // null: the old entry's bytes
    qint64 size = 0;
};

[[nodiscard]] bool openNewData(const QString &path, NewData *data, QString *error)
{
    data->file = std::make_unique<QFile>(path);
    if (!data->file->open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("the file %1 cannot be opened: %2").arg(path, data->file->errorString()));
    data->size = data->file->size();
    return true;
}

class SlideLibraryRewrite
{
public:
    SlideLibraryRewrite(QFile &source, const FoundLibrary &found, QString *error)
        : m_source(source), m_found(found), m_error(error)
    {
    }

    [[nodiscard]] bool prepare(std::vector<PlannedEntry> plan);
    [[nodiscard]] bool write(QSaveFile &out);

private:
    [[nodiscard]] bool writeDirectory(QSaveFile &out);
    [[nodiscard]] bool copyOld(QSaveFile &out, qint64 position, qint64 size);
    [[nodiscard]] bool copyNew(QSaveFile &out, const NewData &data);
    [[nodiscard]] bool writeFailed(QSaveFile &out);

    QFile &m_source;
    const FoundLibrary &m_found;
    QString *m_error;
    std::vector<PlannedEntry> m_plan;
    std::vector<NewData> m_data;
    qint64 m_dataStart = 0;
    qint64 m_size = 0;
};

bool SlideLibraryRewrite::prepare(std::vector<PlannedEntry> plan)
{
    m_plan = std::move(plan);
    const qint64 gap = m_found.dataStart - m_found.directoryEnd;
    m_dataStart = kSlideLibHeaderSize + qint64(kSlideLibEntrySize) * qint64(m_plan.size() + 1) + gap;
    m_size = m_dataStart;
    m_data.resize(m_plan.size());
    for (size_t i = 0; i < m_plan.size(); ++i) {
        const PlannedEntry &entry = m_plan[i];
        if (entry.source >= 0 && !checkKept(m_found, entry.source, m_error))
            return false;
        if (!entry.dataFile.isEmpty()) {
            if (!openNewData(entry.dataFile, &m_data[i], m_error))
                return false;
        } else {
            m_data[i].size = m_found.listing.entries[size_t(entry.source)].size;
        }
        m_size += m_data[i].size;
    }
    if (m_size > kMaxSlideLibrarySize)
        return failBecause(m_error, QStringLiteral("it would be larger than 4 GiB: its 32-bit positions cannot address "
                                                   "%1 bytes")
                                        .arg(m_size));
    return true;
}

bool SlideLibraryRewrite::writeFailed(QSaveFile &out)
{
    return failBecause(m_error, QStringLiteral("it cannot be written: %1").arg(out.errorString()));
}

bool SlideLibraryRewrite::writeDirectory(QSaveFile &out)
{
    QByteArray directory;
    directory.reserve(int(kSlideLibEntrySize * (m_plan.size() + 1)));
    qint64 position = m_dataStart;
    for (size_t i = 0; i < m_plan.size(); ++i) {
        const PlannedEntry &planned = m_plan[i];
        SlideLibEntry entry = {};
        if (planned.source >= 0)
            std::memcpy(&entry, m_found.records.constData() + qint64(planned.source) * kSlideLibEntrySize,
                        sizeof entry);
        if (planned.name) {
            std::memset(entry.name, 0, sizeof entry.name);
            std::memcpy(entry.name, planned.name->constData(), size_t(qMin(planned.name->size(), kSlideLibNameSize)));
        }
        setEntryPosition(entry, uint32_t(position));
        position += m_data[i].size;
        directory.append(reinterpret_cast<const char *>(&entry), kSlideLibEntrySize);
    }
    SlideLibEntry terminator = {};
    if (!m_found.terminator.isEmpty()) {
        std::memcpy(&terminator, m_found.terminator.constData(), sizeof terminator);
        setEntryPosition(terminator, movedTerminatorPosition(entryPosition(terminator), m_found, m_dataStart, m_size));
    } else {
        setEntryPosition(terminator, uint32_t(m_dataStart));
    }
    directory.append(reinterpret_cast<const char *>(&terminator), kSlideLibEntrySize);
    return writeAll(out, directory.constData(), directory.size()) || writeFailed(out);
}

bool SlideLibraryRewrite::copyOld(QSaveFile &out, qint64 position, qint64 size)
{
    if (!m_source.seek(position))
        return failBecause(m_error, QStringLiteral("its bytes cannot be read back"));
    switch (copyRange(m_source, out, size)) {
    case CopyOutcome::Copied:
        return true;
    case CopyOutcome::ReadShort:
        return failBecause(m_error, QStringLiteral("its bytes cannot be read back: %1").arg(m_source.errorString()));
    case CopyOutcome::WriteShort:
        break;
    }
    return writeFailed(out);
}

// The file is copied only if it still is what was measured: the directory
// already promises that many bytes.
bool SlideLibraryRewrite::copyNew(QSaveFile &out, const NewData &data)
{
    QFile &file = *data.file;
    if (file.size() != data.size)
        return failBecause(m_error, QStringLiteral("the file %1 is now %2 bytes long, not %3")
                                        .arg(file.fileName())
                                        .arg(file.size())
                                        .arg(data.size));
    switch (copyRange(file, out, data.size)) {
    case CopyOutcome::Copied:
        return true;
    case CopyOutcome::ReadShort:
        return failBecause(m_error, QStringLiteral("the file %1 cannot be read whole: %2").arg(file.fileName(), file.errorString()));
    case CopyOutcome::WriteShort:
        break;
    }
    return writeFailed(out);
}

bool SlideLibraryRewrite::write(QSaveFile &out)
{
    if (!writeAll(out, m_found.header.constData(), kSlideLibHeaderSize) || !writeDirectory(out))
        return writeFailed(out);
    if (!copyOld(out, m_found.directoryEnd, m_found.dataStart - m_found.directoryEnd))
        return false;
    return writePlannedData(
        m_plan, m_found.listing, [&](qint64 position, qint64 size) { return copyOld(out, position, size); },
        [&](size_t index) { return copyNew(out, m_data[index]); });
}

} // namespace

bool rewriteSlideLibrary(const QString &library, const ChangeOptions &options, const LibraryPlanner &planner,
                         QString *error)
{
    const QFileInfo info(library);
    if (!info.exists())
        return failBecause(error, QStringLiteral("it does not exist"));
    if (!info.isFile())
        return failBecause(error, QStringLiteral("it is not a file"));
    const QString canonical = info.canonicalFilePath();
    LibraryLock lock(canonical, options.lockWait);
    if (!lock.acquire(error))
        return false;
    QFile source(canonical);
    if (!source.open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("it cannot be read: %1").arg(source.errorString()));
    FoundLibrary found;
    if (!readFoundLibrary(source, &found, error))
        return false;
    found.listing.names = options.names;
    std::vector<PlannedEntry> plan;
    if (!planner(found.listing, &plan, error))
        return false;
    SlideLibraryRewrite rewrite(source, found, error);
    if (!rewrite.prepare(std::move(plan)))
        return false;
    QSaveFile out(canonical);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return failBecause(error, QStringLiteral("its replacement cannot be written beside it: %1").arg(out.errorString()));
    if (!rewrite.write(out)) {
        out.cancelWriting();
        return false;
    }
    QString why;
    return commitDurably(out, &why) || failBecause(error, QStringLiteral("it cannot be written: %1").arg(why));
}

} // namespace v2
} // namespace lv
