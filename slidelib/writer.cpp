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
#include <QSaveFile>
#include <QTextCodec>

#include <cstring>
#include <vector>

namespace lv {
inline namespace v1 {

namespace {

// Every position in the directory is 32-bit; a library must end where they
// can still point.
constexpr qint64 kMaxSlideLibrarySize = 0xffffffffLL;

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
    void report(BuildProgress::Kind kind, const QString &text);
    bool refuse(BuildProgress::Kind kind, const QString &reportText, const QString &why);
    bool failToCreate(const QString &why);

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

void SlideLibraryWriter::report(BuildProgress::Kind kind, const QString &text)
{
    if (m_progress)
        m_progress({kind, text});
}

// Reports text after a line feed, as every report but the per-file one is
// made, and gives the reason as the report's text followed by why.
bool SlideLibraryWriter::refuse(BuildProgress::Kind kind, const QString &reportText, const QString &why)
{
    report(kind, QLatin1Char('\n') + reportText);
    const QLatin1String separator(reportText.endsWith(QLatin1Char('.')) ? " " : ": ");
    return failWith(m_error, reportText + separator + why);
}

bool SlideLibraryWriter::failToCreate(const QString &why)
{
    m_file.cancelWriting();
    return refuse(BuildProgress::Kind::Failed, translated("%1 file(s) failed to create.").arg(m_path), why);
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
           || failToCreate(QStringLiteral("It cannot be written: %1").arg(m_file.errorString()));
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
    for (const PreparedSlide &slide : m_accepted) {
        QString why;
        const std::optional<QByteArray> name = m_names->encoded(QFileInfo(slide.path).completeBaseName(), &why);
        if (!name)
            return refuse(BuildProgress::Kind::Refused, translated("Invalid Input"),
                          QStringLiteral("%1 cannot be stored under its name: %2").arg(slide.path, why));
        if (name->isEmpty())
            return refuse(BuildProgress::Kind::Refused, translated("Invalid Input"),
                          QStringLiteral("%1 has no name to store it under, only an extension.").arg(slide.path));
        m_storedNames.push_back(m_names->fitted(m_names->asciiUpper(*name), kSlideLibNameSize));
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
        return failToCreate(QStringLiteral("%1 cannot be opened any more: %2").arg(slide.path, source.errorString()));
    // The name is only worked out for someone to read it.
    report(BuildProgress::Kind::Slide, translated("Processing %1 file").arg(QFileInfo(slide.path).fileName()));
    const qint64 size = source.size();
    if (size != slide.size)
        return failToCreate(QStringLiteral("%1 is now %2 bytes long, not %3.").arg(slide.path).arg(size).arg(slide.size));
    switch (copyRange(source, m_file, size)) {
    case CopyOutcome::Copied:
        break;
    case CopyOutcome::ReadShort:
        return failToCreate(QStringLiteral("%1 cannot be read whole: %2").arg(slide.path, source.errorString()));
    case CopyOutcome::WriteShort:
        return failToCreate(QStringLiteral("It cannot be written: %1").arg(m_file.errorString()));
    }
    return true;
}

bool SlideLibraryWriter::build(const QStringList &files)
{
    if (files.isEmpty() || m_path.isEmpty())
        return refuse(BuildProgress::Kind::Refused, translated("Invalid Input"),
                      files.isEmpty() ? QStringLiteral("No slide files are given.")
                                      : QStringLiteral("No library path is given."));
    QString why;
    if (!prepareSlideList(files, m_head, m_entryCount, m_progress, &m_accepted, &why))
        return failWith(m_error, why);
    if (!nameEntries())
        return false;
    const qint64 size = librarySize();
    if (size > kMaxSlideLibrarySize)
        return refuse(BuildProgress::Kind::Refused, translated("The slide library %1 would be larger than 4 GiB. "
                                    "Slide library file creation failed.").arg(m_path),
                      QStringLiteral("Its 32-bit positions cannot address %1 bytes.").arg(size));
    if (!m_file.open(QIODevice::WriteOnly))
        return failToCreate(QStringLiteral("It cannot be written: %1").arg(m_file.errorString()));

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
    return commitDurably(m_file, &why) || failToCreate(QStringLiteral("It cannot be written: %1").arg(why));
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
