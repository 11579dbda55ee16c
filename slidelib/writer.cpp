// The second pass of building a slide library: header, directory and the slide
// files' bytes, written strictly in file order from the chain that preparation
// made, with a report to the host's progress callback before each stage.
//
// The library is written to a temporary file beside its path and renamed over
// it only when every byte is down, so a build that fails at any point (a full
// disk, a slide file that changed after it was listed) leaves whatever was at
// the path untouched, and never a library whose directory points past its data.
#include "LvImagesCore.h"
#include "preparation_p.h"
#include "slidelibformat_p.h"
#include "base/librarylock_p.h"
#include "fileio/failure_p.h"
#include "fileio/exactio_p.h"
#include "fileio/fileidentity_p.h"
#include "fileio/durablewrite_p.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lv {
inline namespace v2 {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("LvImages", text);
}

// How copying one slide file ended. A file that does not open although it is
// there is one preparation would have left out: the library is then written
// again without it.
// Checking reads a file whole into memory only up to this size; a larger one
// is read by the slide reader as it checks it.
constexpr qint64 kMostCheckedInMemory = kCopyPieceSize;

// The bytes of an open file whose status gave size, and one more if it has
// grown since: in one call while it still has that size (a read that gives
// fewer bytes than asked, once size are in, has met the end).
bool readWholeFile(int source, qint64 size, QByteArray *bytes)
{
    bytes->resize(int(size + 1));
    int have = 0;
    while (have < bytes->size()) {
        const ssize_t got = ::read(source, bytes->data() + have, size_t(bytes->size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        const bool shortRead = got < bytes->size() - have;
        have += int(got);
        if (got == 0 || (shortRead && have >= size))
            break;
    }
    bytes->resize(have);
    return true;
}

enum class SlideCopy {
    Copied,
    LeftOut,
    Failed,
};

class SlideLibraryWriter
{
public:
    SlideLibraryWriter(const QString &libraryPath, const std::optional<ChangeOptions> &options,
                       const ProgressSink &progress, QString *error)
        : m_path(libraryPath),
          m_names(options ? std::optional<NameCodec>(options->names) : std::nullopt),
          m_lockWait(options ? options->lockWait : kDefaultLockWait),
          m_progress(progress),
          m_error(error),
          m_file(libraryPath)
    {
    }

    bool build(const QStringList &files);

private:
    void report(BuildProgress::Kind kind, const QString &text, const QString &file = QString());
    bool refuse(BuildProgress::Kind kind, const QString &reportText, const QString &why);
    bool failToCreate(const QString &subject, const QString &itWhy);
    bool strict() const { return m_names.has_value(); }
    bool refuseFile(const QString &file, const QString &reportText, const QString &why);
    [[nodiscard]] bool checkFiles(const QStringList &files);

    [[nodiscard]] bool nameEntries();
    qint64 librarySize() const;
    qint64 dataStart() const { return kSlideLibHeaderSize + qint64(kSlideLibEntrySize) * (m_slides.size() + 1); }
    [[nodiscard]] bool write(const char *bytes, qint64 size);
    [[nodiscard]] bool flushPending();
    [[nodiscard]] bool writeLibrary();
    [[nodiscard]] bool writeDirectory();
    [[nodiscard]] SlideCopy copySlide(const ListedSlide &slide, bool reported);
    [[nodiscard]] SlideCopy copyThroughQt(const ListedSlide &slide, bool reported);
    void reportSlide(const ListedSlide &slide, bool reported);
    [[nodiscard]] bool finish();
    [[nodiscard]] bool lock();

    const QString m_path;
    const std::optional<NameCodec> m_names; // none: as the host string class writes names
    const std::chrono::milliseconds m_lockWait;
    const ProgressSink &m_progress;
    QString *m_error;
    std::unique_ptr<LibraryLock> m_lock; // released after the file is put in place
    QSaveFile m_file;
    std::vector<ListedSlide> m_slides;      // in library order
    std::vector<QByteArray> m_storedNames; // one per directory entry, the terminating one's empty
    // Bytes on their way to the library, written a piece at a time: header,
    // directory and thousands of small slides take a handful of writes.
    QByteArray m_pending;
    int m_pendingSize = 0;
};

void SlideLibraryWriter::report(BuildProgress::Kind kind, const QString &text, const QString &file)
{
    if (m_progress)
        m_progress({kind, text, file});
}

// Reports text after a line feed, as every report but the per-file one is
// made, and gives the reason as the report's text followed by why.
bool SlideLibraryWriter::refuse(BuildProgress::Kind kind, const QString &reportText, const QString &why)
{
    report(kind, QLatin1Char('\n') + reportText);
    const QLatin1String separator(reportText.endsWith(QLatin1Char('.')) ? " " : ": ");
    return failBecause(m_error, reportText + separator + why);
}

// itWhy says what is wrong with subject, the library or a slide file, as "it
// ...". The host reads it after the report with the subject in place of "it";
// the tool's build (which names its entries in an encoding it chose) reads
// "SUBJECT: it ...".
bool SlideLibraryWriter::failToCreate(const QString &subject, const QString &itWhy)
{
    m_file.cancelWriting();
    const QString report = translated("%1 file(s) failed to create.").arg(m_path);
    if (strict()) {
        this->report(BuildProgress::Kind::Failed, QLatin1Char('\n') + report);
        return failBecause(m_error, subject + QStringLiteral(": ") + itWhy);
    }
    return refuse(BuildProgress::Kind::Failed, report,
                  (subject == m_path ? QStringLiteral("It") : subject) + itWhy.mid(2));
}

// A refusal that names its file: "FILE: WHY" for the tool's build, the
// report's text and "FILE WHY" for the host's.
bool SlideLibraryWriter::refuseFile(const QString &file, const QString &reportText, const QString &why)
{
    if (!strict())
        return refuse(BuildProgress::Kind::Refused, reportText, file + QLatin1Char(' ') + why);
    report(BuildProgress::Kind::Refused, QLatin1Char('\n') + reportText);
    return failBecause(m_error, file + QStringLiteral(": ") + why);
}

// The tool's build reads every file before anything is written: each must be
// a slide the reader accepts, and none may be the library itself, so that a
// forgotten library name (build door.sld wall.sld) cannot make a slide into
// a library.
//
// A file is opened once for all of it, its status asked once for what it is
// (Qt opens no directory, and neither does this check), which file, and its
// size, and its bytes read in one call; the file system is asked why only
// when it does not open.
bool SlideLibraryWriter::checkFiles(const QStringList &files)
{
    const QString invalid = translated("Invalid Input");
    const std::optional<FileIdentity> library = fileIdentity(m_path);
    QByteArray bytes;
    m_slides.reserve(size_t(files.size()));
    for (const QString &path : files) {
        const QByteArray native = QFile::encodeName(path);
        const int source = native.isEmpty() ? -1 : ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0) {
            const QString error = qt_error_string(errno);
            const QFileInfo info(path);
            if (!info.exists())
                return refuseFile(path, invalid, QStringLiteral("it does not exist"));
            return refuseFile(path, invalid, QStringLiteral("it cannot be opened: %1").arg(error));
        }
        struct stat status = {};
        const bool statusRead = ::fstat(source, &status) == 0;
        QString why;
        if (statusRead && S_ISDIR(status.st_mode))
            why = QStringLiteral("it is a directory, not a slide");
        else if (library && statusRead && (FileIdentity{quint64(status.st_dev), quint64(status.st_ino)}) == *library)
            why = QStringLiteral("it is the library being built; a build never writes over one of its slides");
        else if (!statusRead || !S_ISREG(status.st_mode) || status.st_size > kMostCheckedInMemory) {
            // Only a regular file ends where its size says: any other (a
            // device) is checked, and later copied, as Qt reads it. A large
            // file is checked as the slide reader reads it.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                why = QStringLiteral("it cannot be opened: %1").arg(file.errorString());
            else if (checkSlide(file, &why))
                m_slides.push_back({path, S_ISREG(status.st_mode) ? native : QByteArray(), file.size(), QByteArray()});
        } else if (!readWholeFile(source, qint64(status.st_size), &bytes)) {
            why = QStringLiteral("it is not a slide: it cannot be read: %1").arg(qt_error_string(errno));
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            if (checkSlide(buffer, &why))
                m_slides.push_back({path, native, bytes.size(), QByteArray()});
        }
        ::close(source);
        if (!why.isEmpty())
            return refuseFile(path, invalid, why);
    }
    return true;
}

qint64 SlideLibraryWriter::librarySize() const
{
    qint64 size = dataStart();
    for (const ListedSlide &slide : m_slides)
        size += slide.size;
    return size;
}

bool SlideLibraryWriter::flushPending()
{
    const int size = m_pendingSize;
    m_pendingSize = 0;
    return writeAll(m_file, m_pending.constData(), size)
           || failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));
}

bool SlideLibraryWriter::write(const char *bytes, qint64 size)
{
    if (m_pendingSize + size > m_pending.size() && !flushPending())
        return false;
    if (size > m_pending.size())
        return writeAll(m_file, bytes, size)
               || failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));
    std::memcpy(m_pending.data() + m_pendingSize, bytes, size_t(size));
    m_pendingSize += int(size);
    return true;
}

// The names the directory stores. The host's go through the locale's
// encoding and back, as the host string class carries them, and are cut
// between characters to fit the field; a name that fills all 32 bytes has no
// NUL. Names written in an encoding the caller chose have their ASCII letters
// alone made upper case, and a name the encoding cannot write, or an empty
// one (which would end the directory for every reader), refuses the build.
bool SlideLibraryWriter::nameEntries()
{
    m_storedNames.clear();
    if (!m_names) {
        QTextCodec *codec = QTextCodec::codecForLocale();
        for (const ListedSlide &slide : m_slides)
            m_storedNames.push_back(
                eightBitNameFitting(codec->toUnicode(slide.chainName.constData()), kSlideLibNameSize));
        m_storedNames.emplace_back();
        if (m_storedNames.front().isEmpty())
            return failBecause(m_error, QStringLiteral("%1 has no name to store it under, only an extension.")
                                            .arg(m_slides.front().path));
        return true;
    }
    // Readers find an entry by its name, ASCII letters in either case, and
    // take the first that answers: a second file stored under a name already
    // taken could never be found. Stored names have their ASCII letters upper
    // case already, so those that readers take for one are equal bytes.
    QHash<QByteArray, QString> taken;
    for (const ListedSlide &slide : m_slides) {
        QString why;
        const std::optional<QByteArray> name = m_names->encoded(QFileInfo(slide.path).completeBaseName(), &why);
        if (!name)
            return refuseFile(slide.path, translated("Invalid Input"),
                              QStringLiteral("it cannot be stored under its name: %1").arg(why));
        if (name->isEmpty())
            return refuseFile(slide.path, translated("Invalid Input"),
                              QStringLiteral("it has no name to store it under, only an extension"));
        const QByteArray upper = m_names->asciiUpper(*name);
        const QByteArray stored = m_names->fitted(upper, kSlideLibNameSize);
        // The name is shown only where a person reads it.
        if (stored.size() < upper.size())
            report(BuildProgress::Kind::Notice,
                   QStringLiteral("its name is cut to %1 bytes to fit the directory: it is stored as \"%2\"")
                       .arg(kSlideLibNameSize)
                       .arg(m_names->display(stored)),
                   slide.path);
        const auto earlier = taken.constFind(stored);
        if (earlier != taken.cend())
            return refuseFile(slide.path, translated("Invalid Input"),
                              QStringLiteral("it would be stored as \"%1\", as %2 is; only the first of the two "
                                             "could be found").arg(m_names->display(stored), *earlier));
        taken.insert(stored, slide.path);
        m_storedNames.push_back(stored);
    }
    m_storedNames.emplace_back();
    return true;
}

// Each entry's position is where the data of the slides before it ends; the
// terminating entry points at the first slide.
bool SlideLibraryWriter::writeDirectory()
{
    qint64 position = dataStart();
    for (size_t i = 0; i < m_storedNames.size(); ++i) {
        SlideLibEntry entry = {};
        const QByteArray &name = m_storedNames[i];
        std::memcpy(entry.name, name.constData(), size_t(name.size()));
        const bool terminating = i == m_slides.size();
        setEntryPosition(entry, uint32_t(terminating ? dataStart() : position));
        if (!write(reinterpret_cast<const char *>(&entry), kSlideLibEntrySize))
            return false;
        if (!terminating)
            position += m_slides[i].size;
    }
    return true;
}

// The name is only worked out for someone to read it, and only once: a
// library written again after a file was left out does not report again.
void SlideLibraryWriter::reportSlide(const ListedSlide &slide, bool reported)
{
    if (m_progress && !reported)
        report(BuildProgress::Kind::Slide, translated("Processing %1 file").arg(QFileInfo(slide.path).fileName()));
}

// A file other than a regular one (a device), or one only Qt can open (a
// resource), is copied through QFile, its planned size's worth.
SlideCopy SlideLibraryWriter::copyThroughQt(const ListedSlide &slide, bool reported)
{
    QFile source(slide.path);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (QFileInfo::exists(slide.path) && !strict())
            return SlideCopy::LeftOut;
        failToCreate(slide.path, QStringLiteral("it cannot be opened any more: %1").arg(source.errorString()));
        return SlideCopy::Failed;
    }
    reportSlide(slide, reported);
    const qint64 size = source.size();
    if (size != slide.size) {
        failToCreate(slide.path, QStringLiteral("it is now %1 bytes long, not %2.").arg(size).arg(slide.size));
        return SlideCopy::Failed;
    }
    if (!flushPending())
        return SlideCopy::Failed;
    switch (copyRange(source, m_file, size)) {
    case CopyOutcome::Copied:
        return SlideCopy::Copied;
    case CopyOutcome::ReadShort:
        failToCreate(slide.path, QStringLiteral("it cannot be read whole: %1").arg(source.errorString()));
        break;
    case CopyOutcome::WriteShort:
        failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));
        break;
    }
    return SlideCopy::Failed;
}

// The file is copied only if it still is what preparation measured: the
// directory already promises that many bytes at that place. It is opened
// once and read straight into the bytes on their way to the library, a byte
// more than promised asked for with the last piece: a file that gives fewer
// bytes than asked has ended, and one that gives the extra byte has grown.
SlideCopy SlideLibraryWriter::copySlide(const ListedSlide &slide, bool reported)
{
    if (slide.nativePath.isEmpty())
        return copyThroughQt(slide, reported);
    const auto failed = [&](const QString &subject, const QString &itWhy) {
        failToCreate(subject, itWhy);
        return SlideCopy::Failed;
    };
    const int source = ::open(slide.nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        const int openError = errno;
        // As preparation decides: a file that is there but does not open is
        // left out, one that is gone fails the build.
        struct stat status = {};
        if (!strict() && ::stat(slide.nativePath.constData(), &status) == 0)
            return SlideCopy::LeftOut;
        return failed(slide.path, QStringLiteral("it cannot be opened any more: %1").arg(qt_error_string(openError)));
    }
    const auto closed = [source](SlideCopy outcome) {
        ::close(source);
        return outcome;
    };
    const auto sizeNow = [source]() {
        struct stat status = {};
        return ::fstat(source, &status) == 0 ? qint64(status.st_size) : qint64(-1);
    };
    reportSlide(slide, reported);
    qint64 left = slide.size;
    for (;;) {
        const qint64 wanted = qMin<qint64>(left + 1, m_pending.size());
        if (m_pending.size() - m_pendingSize < wanted && !flushPending())
            return closed(SlideCopy::Failed);
        const ssize_t got = ::read(source, m_pending.data() + m_pendingSize, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EISDIR) // Qt's words for a directory, as QFile says them
            return closed(failed(slide.path, QStringLiteral("it cannot be opened any more: file to open is a directory")));
        if (got < 0)
            return closed(failed(slide.path, QStringLiteral("it cannot be read whole: %1").arg(qt_error_string(errno))));
        if (got > left || (got == 0 && left > 0))
            return closed(failed(slide.path, QStringLiteral("it is now %1 bytes long, not %2.").arg(sizeNow()).arg(slide.size)));
        m_pendingSize += int(got);
        left -= got;
        if (left == 0 && (got < wanted || got == 0))
            return closed(SlideCopy::Copied);
    }
}

// Header, directory, then every slide in order. A file that turns out not to
// open is dropped and the library begun again without it, with no report
// made twice: the result is the library preparation would have planned had
// it opened every file.
bool SlideLibraryWriter::writeLibrary()
{
    m_pending.resize(int(kCopyPieceSize));
    size_t reported = 0;
    for (;;) {
        if (!write(kSlideLibHeader, kSlideLibHeaderSize) || !writeDirectory())
            return false;
        bool leftOut = false;
        for (size_t i = 0; i < m_slides.size() && !leftOut; ++i) {
            switch (copySlide(m_slides[i], i < reported)) {
            case SlideCopy::Copied:
                reported = qMax(reported, i + 1);
                break;
            case SlideCopy::Failed:
                return false;
            case SlideCopy::LeftOut:
                // A file reported before that no longer opens takes its
                // report along.
                if (i < reported)
                    --reported;
                m_slides.erase(m_slides.begin() + std::ptrdiff_t(i));
                m_storedNames.erase(m_storedNames.begin() + std::ptrdiff_t(i));
                leftOut = true;
                break;
            }
        }
        if (!leftOut)
            return flushPending() && finish();
        // As preparation refuses a list of which no file opens, or whose first
        // entry would have no name.
        if (m_slides.empty() || m_storedNames.front().isEmpty()) {
            m_file.cancelWriting();
            return failBecause(m_error, m_slides.empty()
                                            ? QStringLiteral("None of the slide files can be opened.")
                                            : QStringLiteral("%1 has no name to store it under, only an extension.")
                                                  .arg(m_slides.front().path));
        }
        m_pendingSize = 0;
        if (!m_file.seek(0) || !m_file.resize(0))
            return failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));
    }
}

bool SlideLibraryWriter::build(const QStringList &files)
{
    if (strict() && files.isEmpty())
        return refuseFile(m_path, translated("Invalid Input"), QStringLiteral("no slide files are given"));
    if (files.isEmpty() || m_path.isEmpty())
        return refuse(BuildProgress::Kind::Refused, translated("Invalid Input"),
                      files.isEmpty() ? QStringLiteral("No slide files are given.")
                                      : QStringLiteral("No library path is given."));
    // The tool's build learns every size as it checks the files; the host's
    // asks the file system for them.
    if (strict() ? !checkFiles(files) : !listSlideFiles(files, m_progress, &m_slides, m_error))
        return false;
    if (!nameEntries())
        return false;
    const qint64 size = librarySize();
    if (size > kMaxSlideLibrarySize && strict())
        return refuseFile(m_path, translated("The slide library %1 would be larger than 4 GiB. "
                                             "Slide library file creation failed.").arg(m_path),
                          QStringLiteral("it would be larger than 4 GiB: its 32-bit positions cannot address %1 bytes")
                              .arg(size));
    if (size > kMaxSlideLibrarySize)
        return refuse(BuildProgress::Kind::Refused, translated("The slide library %1 would be larger than 4 GiB. "
                                    "Slide library file creation failed.").arg(m_path),
                      QStringLiteral("Its 32-bit positions cannot address %1 bytes.").arg(size));
    if (strict() && !lock())
        return false;
    if (!m_file.open(QIODevice::WriteOnly))
        return failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));

    report(BuildProgress::Kind::Stage, QLatin1Char('\n') + translated("Slide library creation started..."));
    report(BuildProgress::Kind::Stage, QLatin1Char('\n') + translated("Creating header"));
    return writeLibrary();
}

// The tool's build of a library that changes take too waits for them, as
// they wait for each other, so that none puts an older library back over
// the one built. The host's build takes no lock, as it never has.
bool SlideLibraryWriter::lock()
{
    const QString target = libraryLockTarget(m_path);
    if (target.isEmpty())
        return true;
    m_lock = std::make_unique<LibraryLock>(target, m_lockWait);
    QString why;
    return m_lock->acquire(&why) || failBecause(m_error, m_path + QStringLiteral(": ") + why);
}

// The library is taken down to the disk before it is put in place.
bool SlideLibraryWriter::finish()
{
    QString why;
    return commitDurably(m_file, &why) || failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(why));
}

} // namespace

bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                       const ProgressSink &progress, QString *error)
{
    return SlideLibraryWriter(libraryPath, std::nullopt, progress, error).build(files);
}

bool buildSlideLibrary(const QStringList &files, const QString &libraryPath, const ChangeOptions &options,
                       const ProgressSink &progress, QString *error)
{
    return SlideLibraryWriter(libraryPath, options, progress, error).build(files);
}

} // namespace v2
} // namespace lv
