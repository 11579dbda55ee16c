// Adding entries to image libraries, deleting them, and creating a library.
//
// A library is never changed in place. The new content is written to a
// temporary file beside it and renamed over it once complete and flushed, so
// that at every instant, also when the process is killed or the disk fills,
// the library's path holds either the old library or the new one. Before the
// change a backup is made beside the library (a hard link where the file
// system allows it, else a copy); a backup found there already means an
// earlier change was interrupted, and refuses the change. The backup goes
// once the change has ended either way. Changes of one library exclude each
// other through its lock (LibraryLock), taken before the backup is looked at.
//
// Data moves in bounded pieces whatever the size of the library, and block
// positions are summed in 64 bits.
#include "LvImagesCore.h"
#include "imagelibformat_p.h"
#include "imagelibeditor_p.h"
#include "base/librarylock_p.h"
#include "fileio/failure_p.h"
#include "fileio/exactio_p.h"
#include "fileio/durablewrite_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <unistd.h>

namespace lv {
inline namespace v2 {

namespace {

constexpr qint64 kMaxBlockSize = 0xffffffffLL; // what the 32-bit size field holds
constexpr int kMaxNameCharacters = kImageLibNameSize - 1;

// Moves exactly count bytes; why it failed is told from the replacement.
[[nodiscard]] bool copyBytes(QIODevice &from, QIODevice &to, qint64 count)
{
    return copyRange(from, to, count) == CopyOutcome::Copied;
}

// The name as stored: the locale's 8-bit encoding, cut at a character
// boundary so that it fits the field with its terminating 0.
QByteArray storedFormOf(const QString &name)
{
    return eightBitNameFitting(name, kMaxNameCharacters);
}

QByteArray storedName(const ImageLibEntry &entry)
{
    return QByteArray(entry.name, int(qstrnlen(entry.name, kImageLibNameSize)));
}

[[nodiscard]] bool checkArguments(const QString &library, const QString &name, QString *error)
{
    if (library.isEmpty())
        return failBecause(error, QStringLiteral("no library was named"));
    if (name.isEmpty())
        return failBecause(error, QStringLiteral("the entry name is empty"));
    return true;
}

[[nodiscard]] bool checkNewType(ImageType type, QString *error)
{
    // The host passes any 16-bit code.
    if (quint16(type) > kLastImageType)
        return failBecause(error,
                           QStringLiteral("type %1 is not 0 (bitmap), 1 (metafile) or 2 (slide)").arg(quint16(type)));
    return true;
}

[[nodiscard]] bool checkNewEntry(const QString &name, ImageType type, QString *error)
{
    if (name.size() > kMaxNameCharacters)
        return failBecause(error, QStringLiteral("the entry name has %1 characters; at most %2 fit")
                                      .arg(name.size())
                                      .arg(kMaxNameCharacters));
    return checkNewType(type, error);
}

// The data file to take whole as an entry's block.
[[nodiscard]] bool openDataFile(QFile &data, QString *error)
{
    if (!data.open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("the data file %1 cannot be opened: %2")
                                      .arg(data.fileName(), data.errorString()));
    if (data.size() > kMaxBlockSize)
        return failBecause(error, QStringLiteral("the data file %1 has %2 bytes; an entry holds less than 4 GiB")
                                      .arg(data.fileName())
                                      .arg(data.size()));
    return true;
}

// Where a library's file really is, and where its backup goes.
struct LibraryPaths {
    QString canonical;
    QString backup;
};

[[nodiscard]] bool resolveLibrary(const QString &library, LibraryPaths *paths, QString *error)
{
    const QFileInfo info(library);
    if (!info.exists())
        return failBecause(error, QStringLiteral("it does not exist"));
    if (!info.isFile())
        return failBecause(error, QStringLiteral("it is not a file"));
    paths->canonical = info.canonicalFilePath();
    paths->backup = imageLibraryBackupPath(library);
    if (paths->backup == paths->canonical)
        return failBecause(error, QStringLiteral("its name ends in .bak, the name its backup would take"));
    QFile probe(paths->canonical);
    if (!probe.open(QIODevice::ReadWrite))
        return failBecause(error, QStringLiteral("it cannot be opened for writing: %1").arg(probe.errorString()));
    return true;
}

// QSaveFile gives its finished file a name of the form LIBRARY.XXXXXX and then
// renames it over the library; a change killed between the two leaves that
// name behind, holding the whole new library. The backup goes only after the
// rename, so such a file is always found beside a leftover backup, and is
// named to the person who is told about the backup.
QStringList unplacedReplacements(const QString &canonical)
{
    const QFileInfo library(canonical);
    const QRegularExpression temporaryName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(library.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    QStringList found;
    const auto candidates = library.dir().entryInfoList({library.fileName() + QStringLiteral(".??????")},
                                                        QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &candidate : candidates) {
        if (temporaryName.match(candidate.fileName()).hasMatch())
            found << candidate.filePath();
    }
    return found;
}

// The backup made before a change; removed when the change has ended.
class Backup
{
public:
    ~Backup()
    {
        if (m_made)
            QFile::remove(m_path);
    }

    [[nodiscard]] bool make(const LibraryPaths &paths, QString *error)
    {
        m_path = paths.backup;
        if (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink()) {
            QString why = QStringLiteral("a backup from an earlier change is in the way: %1; "
                                         "compare it with the library, keep the right one, and remove %1")
                              .arg(m_path);
            const QStringList unplaced = unplacedReplacements(paths.canonical);
            if (!unplaced.isEmpty())
                why += QStringLiteral("; that change also left its finished new library, never put in place: %1")
                           .arg(unplaced.join(QStringLiteral(", ")));
            return failBecause(error, why);
        }
        // The library itself is never rewritten, so a second name for the
        // same file serves as its backup.
        const QByteArray from = QFile::encodeName(paths.canonical);
        const QByteArray to = QFile::encodeName(m_path);
        if (::link(from.constData(), to.constData()) == 0) {
            m_made = true;
            return true;
        }
        if (errno == EEXIST)
            return failBecause(error, QStringLiteral("a backup from an earlier change is in the way: %1").arg(m_path));
        QFile library(paths.canonical);
        // A failed copy leaves nothing at the backup's name, and what may be
        // there now is another change's backup: it stays.
        if (!library.copy(m_path))
            return failBecause(error, QStringLiteral("its backup %1 cannot be made: %2").arg(m_path, library.errorString()));
        m_made = true;
        return true;
    }

    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_made = false;
};

// What every change starts from: the library's paths, its lock, its backup,
// and the backup opened as the source of everything that is rewritten. The
// backup is looked at and made only with the lock held, and the lock goes
// after it (members go in the reverse order), so a backup found is never one
// that a running change holds.
struct Change {
    LibraryPaths paths;
    std::optional<LibraryLock> lock;
    Backup backup;
    QFile source;

    [[nodiscard]] bool begin(const QString &library, std::chrono::milliseconds lockWait, QString *error)
    {
        if (!resolveLibrary(library, &paths, error))
            return false;
        lock.emplace(paths.canonical, lockWait);
        if (!lock->acquire(error) || !backup.make(paths, error))
            return false;
        source.setFileName(backup.path());
        if (!source.open(QIODevice::ReadOnly))
            return failBecause(error, QStringLiteral("its backup cannot be read: %1").arg(source.errorString()));
        return true;
    }
};

QString copyFailure(const QSaveFile &out)
{
    return QStringLiteral("its data cannot be copied: %1")
        .arg(out.error() != QFileDevice::NoError ? out.errorString() : QStringLiteral("a read came up short"));
}

// The header and directory bounds of a library about to be rewritten.
// An empty library (count 0) is refused unless the change may start one anew.
enum class EmptyLibrary { Refused, Accepted };

[[nodiscard]] bool readRewritableHeader(QFile &source, ImageLibHeader &header, QString *error,
                                        EmptyLibrary empty = EmptyLibrary::Refused)
{
    if (!readExactly(source, &header, sizeof header))
        return failBecause(error, QStringLiteral("it is too short for an image library header"));
    if (std::memcmp(header.magic, kImageLibMagic, sizeof kImageLibMagic) != 0)
        return failBecause(error, QStringLiteral("it is not an image library (it does not begin with \"%1\")")
                                      .arg(QLatin1String(kImageLibMagic)));
    if (headerVersion(header) != kImageLibVersion)
        return failBecause(error, QStringLiteral("its version is %1, not 1").arg(headerVersion(header)));
    if (headerCount(header) < 0 || (headerCount(header) == 0 && empty == EmptyLibrary::Refused))
        return failBecause(error, QStringLiteral("it holds no entries (its count is %1); an empty library cannot be changed")
                                      .arg(headerCount(header)));
    const qint64 directoryEnd = kImageLibHeaderSize + qint64(kImageLibEntrySize) * headerCount(header);
    if (directoryEnd > source.size())
        return failBecause(error, QStringLiteral("its directory of %1 entries runs past the end of the file")
                                      .arg(headerCount(header)));
    return true;
}

[[nodiscard]] bool checkDataArea(const QFile &source, int32_t count, qint64 blocks, QString *error)
{
    const qint64 dataArea = source.size() - kImageLibHeaderSize - qint64(kImageLibEntrySize) * count;
    if (dataArea < blocks)
        return failBecause(error, QStringLiteral("its entries' sizes add up to %1 bytes, but it holds only %2 bytes of data")
                                      .arg(blocks)
                                      .arg(dataArea));
    return true;
}

// The new library is taken down to the disk before it replaces the old one.
[[nodiscard]] bool commit(QSaveFile &out, QString *error)
{
    QString why;
    return commitDurably(out, &why) || failBecause(error, QStringLiteral("it cannot be written: %1").arg(why));
}

[[nodiscard]] bool openReplacement(QSaveFile &out, QString *error)
{
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return failBecause(error, QStringLiteral("its replacement cannot be written beside it: %1").arg(out.errorString()));
    return true;
}

ImageLibEntry newEntry(const QByteArray &storedForm, int32_t ordinal, uint32_t size, ImageType type)
{
    ImageLibEntry entry;
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.name, storedForm.constData(), size_t(storedForm.size()));
    setEntryOrdinal(entry, ordinal);
    setEntrySize(entry, size);
    setEntryType(entry, uint16_t(type));
    return entry;
}

const QString kWriteFailed = QStringLiteral("the new library cannot be written");
const QString kReadFailed = QStringLiteral("its bytes cannot be read back");

} // namespace

QString imageLibraryBackupPath(const QString &library)
{
    const QFileInfo info(library);
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath()
                                                                  : info.canonicalFilePath();
    const QString suffix = QFileInfo(canonical).suffix();
    return canonical.left(canonical.size() - suffix.size()) + QStringLiteral("bak");
}

namespace {

QString imageRewriteReadFailure(const QFile &source)
{
    return QStringLiteral("its data cannot be copied: %1")
        .arg(source.error() != QFileDevice::NoError ? source.errorString() : QStringLiteral("a read came up short"));
}

// A planned change of an image library, carried out from the backup.
class ImageLibraryRewrite
{
public:
    ImageLibraryRewrite(Change &change, QString *error) : m_change(change), m_source(change.source), m_error(error) {}

    [[nodiscard]] bool read(EmptyLibrary empty, QTextCodec *names);
    const LibraryListing &listing() const { return m_listing; }
    [[nodiscard]] bool run(std::vector<PlannedEntry> plan);

private:
    [[nodiscard]] bool writeDirectory(QSaveFile &out);
    [[nodiscard]] bool copyBlocks(QSaveFile &out);
    [[nodiscard]] bool copyOld(QSaveFile &out, qint64 position, qint64 size);

    Change &m_change;
    QFile &m_source;
    QString *m_error;
    ImageLibHeader m_header;
    std::vector<ImageLibEntry> m_entries;
    LibraryListing m_listing;
    qint64 m_dataStart = 0;
    qint64 m_blocks = 0;
    std::vector<PlannedEntry> m_plan;
    std::vector<std::unique_ptr<QFile>> m_data; // per planned entry; null: the old block
};

// The directory is read one entry at a time: a count that lies allocates
// nothing beyond the entries the file holds.
bool ImageLibraryRewrite::read(EmptyLibrary empty, QTextCodec *names)
{
    m_listing.names = NameCodec(names);
    if (!readRewritableHeader(m_source, m_header, m_error, empty))
        return false;
    const int32_t count = headerCount(m_header);
    m_dataStart = kImageLibHeaderSize + qint64(kImageLibEntrySize) * count;
    m_listing.kind = LibraryKind::ImageLibrary;
    m_listing.fileSize = m_source.size();
    for (int32_t i = 0; i < count; ++i) {
        ImageLibEntry entry;
        if (!readExactly(m_source, &entry, sizeof entry))
            return failBecause(m_error, kReadFailed);
        LibraryEntry listed;
        listed.name = storedName(entry);
        listed.type = ImageType(entryType(entry));
        listed.position = m_dataStart + m_blocks;
        listed.size = entrySize(entry);
        m_listing.entries.push_back(std::move(listed));
        m_entries.push_back(entry);
        m_blocks += entrySize(entry);
    }
    return true;
}

bool ImageLibraryRewrite::run(std::vector<PlannedEntry> plan)
{
    m_plan = std::move(plan);
    if (!checkDataArea(m_source, headerCount(m_header), m_blocks, m_error))
        return false;
    if (m_plan.size() > size_t(INT32_MAX))
        return failBecause(m_error, QStringLiteral("its directory is full"));
    for (const PlannedEntry &planned : m_plan) {
        m_data.emplace_back();
        if (planned.dataFile.isEmpty())
            continue;
        m_data.back() = std::make_unique<QFile>(planned.dataFile);
        if (!openDataFile(*m_data.back(), m_error))
            return false;
    }
    QSaveFile out(m_change.paths.canonical);
    if (!openReplacement(out, m_error))
        return false;
    ImageLibHeader header = m_header;
    setHeaderCount(header, int32_t(m_plan.size()));
    if (!writeAll(out, &header, sizeof header) || !writeDirectory(out))
        return failBecause(m_error, kWriteFailed);
    if (!copyBlocks(out))
        return false;
    return commit(out, m_error);
}

// A kept entry's record is rewritten with its ordinal moved as far as the
// entry moved (unsigned, so that a stored ordinal of INT32_MIN wraps instead
// of overflowing; nobody reads ordinals), and with whatever the plan makes new.
bool ImageLibraryRewrite::writeDirectory(QSaveFile &out)
{
    for (size_t i = 0; i < m_plan.size(); ++i) {
        const PlannedEntry &planned = m_plan[i];
        const uint32_t size = m_data[i] ? uint32_t(m_data[i]->size())
                                        : entrySize(m_entries[size_t(planned.source)]);
        ImageLibEntry entry;
        if (planned.source < 0) {
            entry = newEntry(*planned.name, int32_t(i + 1), size, planned.type.value_or(ImageType::Bitmap));
        } else {
            entry = m_entries[size_t(planned.source)];
            setEntryOrdinal(entry, int32_t(uint32_t(entryOrdinal(entry)) + uint32_t(i) - uint32_t(planned.source)));
            setEntrySize(entry, size);
            if (planned.name) {
                std::memset(entry.name, 0, sizeof entry.name);
                std::memcpy(entry.name, planned.name->constData(), size_t(planned.name->size()));
            }
            if (planned.type)
                setEntryType(entry, uint16_t(*planned.type));
        }
        if (!writeAll(out, &entry, sizeof entry))
            return false;
    }
    return true;
}

bool ImageLibraryRewrite::copyOld(QSaveFile &out, qint64 position, qint64 size)
{
    if (!m_source.seek(position))
        return failBecause(m_error, imageRewriteReadFailure(m_source));
    return copyBytes(m_source, out, size) || failBecause(m_error, copyFailure(out));
}

// The blocks in their new order; the bytes that trailed the last block stay
// behind the new last one.
bool ImageLibraryRewrite::copyBlocks(QSaveFile &out)
{
    const bool copied = writePlannedData(
        m_plan, m_listing, [&](qint64 position, qint64 size) { return copyOld(out, position, size); },
        [&](size_t index) {
            QFile &data = *m_data[index];
            return copyBytes(data, out, data.size()) || failBecause(m_error, copyFailure(out));
        });
    const qint64 trailing = m_source.size() - m_dataStart - m_blocks;
    return copied && (trailing == 0 || copyOld(out, m_dataStart + m_blocks, trailing));
}

bool rewriteImageLibraryAs(const QString &library, QTextCodec *names, std::chrono::milliseconds lockWait,
                           const LibraryPlanner &planner, EmptyLibrary empty, QString *error)
{
    Change change;
    if (!change.begin(library, lockWait, error))
        return false;
    ImageLibraryRewrite rewrite(change, error);
    if (!rewrite.read(empty, names))
        return false;
    std::vector<PlannedEntry> plan;
    return planner(rewrite.listing(), &plan, error) && rewrite.run(std::move(plan));
}

// The plan that keeps every entry, in order.
std::vector<PlannedEntry> keepingAll(const LibraryListing &listing)
{
    std::vector<PlannedEntry> plan(listing.entries.size());
    for (size_t i = 0; i < plan.size(); ++i)
        plan[i].source = int(i);
    return plan;
}

// The host's changes: the entry whose stored form is given is added last, or
// the first stored exactly as it removed; name is how messages call it. The
// host waits the default time for the lock, and an emptied library is not
// one it changes.
bool addEntry(const QString &library, const QByteArray &storedForm, const QString &name, const QString &dataFile,
              ImageType type, QString *error)
{
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *entries, QString *why) {
        for (const LibraryEntry &entry : listing.entries)
            if (entry.name == storedForm)
                return failBecause(why, QStringLiteral("an entry named \"%1\" is already there").arg(name));
        *entries = keepingAll(listing);
        PlannedEntry added;
        added.name = storedForm;
        added.dataFile = dataFile;
        added.type = type;
        entries->push_back(added);
        return true;
    };
    return rewriteImageLibraryAs(library, nullptr, kDefaultLockWait, plan, EmptyLibrary::Refused, error);
}

bool deleteEntry(const QString &library, const QByteArray &storedForm, const QString &name, QString *error)
{
    const auto plan = [&](const LibraryListing &listing, std::vector<PlannedEntry> *entries, QString *why) {
        const auto found = std::find_if(listing.entries.begin(), listing.entries.end(),
                                        [&](const LibraryEntry &entry) { return entry.name == storedForm; });
        if (found == listing.entries.end())
            return failBecause(why, QStringLiteral("it has no entry named \"%1\" (names must match exactly, case "
                                                   "included)")
                                        .arg(name));
        *entries = keepingAll(listing);
        entries->erase(entries->begin() + (found - listing.entries.begin()));
        return true;
    };
    return rewriteImageLibraryAs(library, nullptr, kDefaultLockWait, plan, EmptyLibrary::Refused, error);
}

// One entry of a library being made: its stored name and its data.
struct CreatedEntry {
    QByteArray storedForm;
    QString dataFile;
    ImageType type;
};

bool createLibrary(const QString &library, const std::vector<CreatedEntry> &entries,
                   std::chrono::milliseconds lockWait, QString *error)
{
    const auto nothingThere = [&] {
        return !(QFileInfo::exists(library) || QFileInfo(library).isSymLink())
               || failBecause(error, QStringLiteral("it already exists; a new library is never written over a file"));
    };
    if (!nothingThere())
        return false;
    // Two creations of one library exclude each other as its changes do, so
    // that the second finds the first's library and refuses.
    const QString target = libraryLockTarget(library);
    std::optional<LibraryLock> lock;
    if (!target.isEmpty()) {
        lock.emplace(target, lockWait);
        if (!lock->acquire(error) || !nothingThere())
            return false;
    }
    std::vector<std::unique_ptr<QFile>> data;
    for (const CreatedEntry &entry : entries) {
        // Made in place and then set, as the rewrite makes its own: each way
        // of growing a vector is one more symbol the library would export.
        data.emplace_back();
        data.back() = std::make_unique<QFile>(entry.dataFile);
        if (!openDataFile(*data.back(), error))
            return false;
    }
    QSaveFile out(library);
    if (!openReplacement(out, error))
        return false;
    ImageLibHeader header;
    std::memcpy(header.magic, kImageLibMagic, sizeof header.magic);
    qToLittleEndian(kImageLibVersion, header.version);
    setHeaderCount(header, int32_t(entries.size()));
    if (!writeAll(out, &header, sizeof header))
        return failBecause(error, kWriteFailed + QStringLiteral(": ") + out.errorString());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ImageLibEntry entry =
            newEntry(entries[i].storedForm, int32_t(i + 1), uint32_t(data[i]->size()), entries[i].type);
        if (!writeAll(out, &entry, sizeof entry))
            return failBecause(error, kWriteFailed + QStringLiteral(": ") + out.errorString());
    }
    // Apart from the writes: a data file that cannot be read leaves out
    // without an error, and the reason would read "Unknown error".
    for (const std::unique_ptr<QFile> &file : data)
        if (!copyBytes(*file, out, file->size()))
            return failBecause(error, copyFailure(out));
    return commit(out, error);
}

// A name typed for a new entry, in the library's encoding.
std::optional<QByteArray> typedStoredForm(const QString &typed, const NameCodec &names, QString *error)
{
    QString why;
    const std::optional<QByteArray> stored = names.storedForm(typed, kMaxNameCharacters, &why);
    if (!stored && error)
        *error = why;
    return stored;
}

} // namespace

bool hostAddImageEntry(const QString &library, const QString &name, const QString &dataFile, ImageType type)
{
    return checkArguments(library, name, nullptr) && checkNewEntry(name, type, nullptr)
           && addEntry(library, storedFormOf(name), name, dataFile, type, nullptr);
}

bool hostDeleteImageEntry(const QString &library, const QString &name)
{
    return checkArguments(library, name, nullptr)
           && deleteEntry(library, storedFormOf(name), name, nullptr);
}

bool createImageLibrary(const QString &library, const std::vector<NewLibraryEntry> &entries,
                        const ChangeOptions &options, QString *error)
{
    if (entries.empty())
        return failBecause(error, QStringLiteral("no entry is given to add"));
    std::vector<CreatedEntry> created;
    for (const NewLibraryEntry &entry : entries) {
        if (!checkArguments(library, entry.name, error) || !checkNewType(entry.type, error))
            return false;
        const std::optional<QByteArray> stored = typedStoredForm(entry.name, options.names, error);
        if (!stored)
            return false;
        // Entries are found by their exact names: two alike would leave the
        // second unreachable.
        for (const CreatedEntry &earlier : created)
            if (earlier.storedForm == *stored)
                return failBecause(error, QStringLiteral("two of the entries added would be stored as \"%1\"")
                                              .arg(options.names.display(*stored)));
        created.push_back({*stored, entry.file, entry.type});
    }
    return createLibrary(library, created, options.lockWait, error);
}

bool rewriteImageLibrary(const QString &library, const ChangeOptions &options, const LibraryPlanner &planner,
                         QString *error)
{
    return rewriteImageLibraryAs(library, options.names.codec(), options.lockWait, planner, EmptyLibrary::Accepted,
                                 error);
}

} // namespace v2
} // namespace lv
