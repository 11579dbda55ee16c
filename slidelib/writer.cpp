// The second pass of building a slide library: header, directory and the slide
// files' bytes, written strictly in file order from the chain that preparation
// made, with a report to the host's progress callback before each stage.
//
// The library is written to a temporary file beside its path and renamed over
// it only when every byte is down, so a build that fails at any point (a full
// disk, a slide file that changed after it was listed) leaves whatever was at
// the path untouched, and never a library whose directory points past its data.
#include "LvImagesCore.h"
#include "slidelibformat_p.h"
#include "base/plumbing_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextCodec>

#include <cstring>
#include <vector>

namespace lv {
inline namespace v1 {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("LvImages", text);
}

class SlideLibraryWriter
{
public:
    SlideLibraryWriter(const QString &libraryPath, const std::optional<NameCodec> &names,
                       const ProgressSink &progress, QString *error)
        : m_path(libraryPath), m_names(names), m_progress(progress), m_error(error), m_file(libraryPath)
    {
        std::memset(&m_head, 0, sizeof m_head);
    }
    ~SlideLibraryWriter() { DelEntryLibList(&m_head); }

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
    qint64 dataStart() const { return kSlideLibHeaderSize + qint64(kSlideLibEntrySize) * m_entryCount; }
    [[nodiscard]] bool write(const char *bytes, qint64 size);
    [[nodiscard]] bool writeDirectory();
    [[nodiscard]] bool copySlide(const PreparedSlide &slide);
    [[nodiscard]] bool finish();

    const QString m_path;
    const std::optional<NameCodec> m_names; // none: as the host string class writes names
    const ProgressSink &m_progress;
    QString *m_error;
    QSaveFile m_file;
    ImageList m_head;
    int m_entryCount = 0;
    std::vector<PreparedSlide> m_accepted;
    std::vector<QByteArray> m_storedNames; // one per directory entry, the terminating one's empty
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
    return failWith(m_error, reportText + separator + why);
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
        return failWith(m_error, subject + QStringLiteral(": ") + itWhy);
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
    return failWith(m_error, file + QStringLiteral(": ") + why);
}

// The tool's build reads every file before anything is written: each must be
// a slide the reader accepts, and none may be the library itself, so that a
// forgotten library name (build door.sld wall.sld) cannot make a slide into
// a library.
//
// A file is opened once for all of it; the file system is asked why only
// when it does not open (Qt opens no directory).
bool SlideLibraryWriter::checkFiles(const QStringList &files)
{
    const QString invalid = translated("Invalid Input");
    const std::optional<FileIdentity> library = fileIdentity(m_path);
    QFile file;
    for (const QString &path : files) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            const QFileInfo info(path);
            if (!info.exists())
                return refuseFile(path, invalid, QStringLiteral("it does not exist"));
            if (info.isDir())
                return refuseFile(path, invalid, QStringLiteral("it is a directory, not a slide"));
            return refuseFile(path, invalid, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
        }
        if (library && fileIdentity(file) == library)
            return refuseFile(path, invalid, QStringLiteral("it is the library being built; a build never writes "
                                                            "over one of its slides"));
        QString why;
        if (!checkSlide(file, &why))
            return refuseFile(path, invalid, why);
        file.close();
    }
    return true;
}

qint64 SlideLibraryWriter::librarySize() const
{
    qint64 size = dataStart();
    for (const PreparedSlide &slide : m_accepted)
        size += slide.size;
    return size;
}

bool SlideLibraryWriter::write(const char *bytes, qint64 size)
{
    return writeAll(m_file, bytes, size)
           || failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));
}

// The names the directory stores. The host's go through the locale's
// encoding and back, as the host string class carries them, and are cut
// between characters to fit the field; a name that fills all 32 bytes has no
// NUL. Names written in an encoding the caller chose have their ASCII letters
// alone made upper case, and a name the encoding cannot write, or an empty
// one (which would end the directory for every reader), refuses the build.
bool SlideLibraryWriter::nameEntries()
{
    if (!m_names) {
        QTextCodec *codec = QTextCodec::codecForLocale();
        for (const ImageList *node = &m_head; node; node = node->next)
            m_storedNames.push_back(eightBitNameFitting(codec->toUnicode(node->name), kSlideLibNameSize));
        if (m_storedNames.front().isEmpty())
            return failWith(m_error, QStringLiteral("%1 has no name to store it under, only an extension.")
                                         .arg(m_accepted.front().path));
        return true;
    }
    // Readers find an entry by its name, ASCII letters in either case, and
    // take the first that answers: a second file stored under a name already
    // taken could never be found. Stored names have their ASCII letters upper
    // case already, so those that readers take for one are equal bytes.
    QHash<QByteArray, QString> taken;
    for (const PreparedSlide &slide : m_accepted) {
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
        const QString shown = m_names->display(stored);
        if (stored.size() < upper.size())
            report(BuildProgress::Kind::Notice,
                   QStringLiteral("its name is cut to %1 bytes to fit the directory: it is stored as \"%2\"")
                       .arg(kSlideLibNameSize)
                       .arg(shown),
                   slide.path);
        const auto earlier = taken.constFind(stored);
        if (earlier != taken.cend())
            return refuseFile(slide.path, translated("Invalid Input"),
                              QStringLiteral("it would be stored as \"%1\", as %2 is; only the first of the two "
                                             "could be found").arg(shown, *earlier));
        taken.insert(stored, slide.path);
        m_storedNames.push_back(stored);
    }
    m_storedNames.emplace_back();
    return true;
}

bool SlideLibraryWriter::writeDirectory()
{
    const ImageList *node = &m_head;
    for (const QByteArray &name : m_storedNames) {
        SlideLibEntry entry = {};
        std::memcpy(entry.name, name.constData(), size_t(name.size()));
        setEntryPosition(entry, uint32_t(dataStart() + node->offset));
        if (!write(reinterpret_cast<const char *>(&entry), kSlideLibEntrySize))
            return false;
        node = node->next;
    }
    return true;
}

// The file is copied only if it still is what preparation measured: the
// directory already promises that many bytes at that place.
bool SlideLibraryWriter::copySlide(const PreparedSlide &slide)
{
    QFile source(slide.path);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failToCreate(slide.path, QStringLiteral("it cannot be opened any more: %1").arg(source.errorString()));
    // The name is only worked out for someone to read it.
    report(BuildProgress::Kind::Slide, translated("Processing %1 file").arg(QFileInfo(slide.path).fileName()));
    const qint64 size = source.size();
    if (size != slide.size)
        return failToCreate(slide.path, QStringLiteral("it is now %1 bytes long, not %2.").arg(size).arg(slide.size));
    switch (copyRange(source, m_file, size)) {
    case CopyOutcome::Copied:
        break;
    case CopyOutcome::ReadShort:
        return failToCreate(slide.path, QStringLiteral("it cannot be read whole: %1").arg(source.errorString()));
    case CopyOutcome::WriteShort:
        return failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));
    }
    return true;
}

bool SlideLibraryWriter::build(const QStringList &files)
{
    if (strict() && files.isEmpty())
        return refuseFile(m_path, translated("Invalid Input"), QStringLiteral("no slide files are given"));
    if (files.isEmpty() || m_path.isEmpty())
        return refuse(BuildProgress::Kind::Refused, translated("Invalid Input"),
                      files.isEmpty() ? QStringLiteral("No slide files are given.")
                                      : QStringLiteral("No library path is given."));
    if (strict() && !checkFiles(files))
        return false;
    QString why;
    if (!prepareSlideList(files, m_head, m_entryCount, m_progress, &m_accepted, &why))
        return failWith(m_error, why);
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
    if (!m_file.open(QIODevice::WriteOnly))
        return failToCreate(m_path, QStringLiteral("it cannot be written: %1").arg(m_file.errorString()));

    report(BuildProgress::Kind::Stage, QLatin1Char('\n') + translated("Slide library creation started..."));
    report(BuildProgress::Kind::Stage, QLatin1Char('\n') + translated("Creating header"));
    if (!write(kSlideLibHeader, kSlideLibHeaderSize) || !writeDirectory())
        return false;
    for (const PreparedSlide &slide : m_accepted) {
        if (!copySlide(slide))
            return false;
    }
    return finish();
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

bool buildSlideLibrary(const QStringList &files, const QString &libraryPath, const NameCodec &names,
                       const ProgressSink &progress, QString *error)
{
    return SlideLibraryWriter(libraryPath, names, progress, error).build(files);
}

} // namespace v1
} // namespace lv

int CLvImages::createSlideLibrary(QStringList files, QString libraryName, LvProgressCallback callback)
{
    lv::ProgressSink progress;
    if (callback)
        progress = [callback](const lv::BuildProgress &report) {
            callback(report.hostCode(), report.message, nullptr);
        };
    return lv::buildSlideLibrary(files, libraryName, progress, nullptr) ? 1 : 0;
}
