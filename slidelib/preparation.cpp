// The first pass of building a slide library: the list of slide files becomes
// the directory chain, each node holding the name a slide is stored under and
// where its data will lie relative to the start of the data area. Only the
// file system is asked (existence, whether a file opens, its size); no file is
// read, so the writer can emit header, directory and data in one pass.
#include "LvImagesCore.h"
#include "preparation_p.h"
#include "fileio/failure_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <sys/stat.h>

namespace lv {
inline namespace v2 {

namespace {

// The report's text as the callback receives it: a line feed, then the
// translated text with its own line feed inside.
QString missingFileReport(const QString &fileName)
{
    return QLatin1Char('\n')
           + QCoreApplication::translate("LvImages", "Cannot open file %1. \nAn error occured. "
                                                     "Slide library file creation failed.")
                 .arg(fileName);
}

QString oneLine(const QString &text)
{
    return text.trimmed().replace(QRegularExpression(QStringLiteral(" *\n *")), QStringLiteral(" "));
}

ImageList *newNode()
{
    return static_cast<ImageList *>(odrxAlloc(sizeof(ImageList)));
}

bool refuseMissingFile(const QString &path, const QFileInfo &info, const ProgressSink &progress, QString *error)
{
    const QString report = missingFileReport(info.fileName());
    if (progress)
        progress({BuildProgress::Kind::Refused, report, QString()});
    return failBecause(error, QStringLiteral("%1 %2 does not exist.").arg(oneLine(report), path));
}

QByteArray chainName(const QFileInfo &info)
{
    CLvString name(info.completeBaseName());
    name.makeUpper();
    return eightBitNameFitting(name, int(sizeof ImageList::name) - 1);
}

// A name whose 8-bit form does not fit the node would make the host's strcpy_s
// leave the node empty, and an empty name ends a directory for every reader.
void setNodeName(ImageList &node, const QByteArray &name)
{
    CWin32_StdLib::strcpy_s(node.name, sizeof node.name, name.constData());
}

} // namespace

bool prepareSlideList(const QStringList &files, ImageList &head, int &entryCount, const ProgressSink &progress,
                      QString *error)
{
    uint32_t offset = 0;
    uint32_t lastSize = 0;
    ImageList *last = nullptr;
    QFile file;
    for (const QString &path : files) {
        const QFileInfo info(path);
        file.setFileName(path);
        // Only a file that does not open is asked whether it exists: the
        // answer is the same, and a long list is spared a lookup per file.
        if (!file.open(QIODevice::ReadOnly)) {
            if (info.exists())
                continue;
            return refuseMissingFile(path, info, progress, error);
        }
        const qint64 size = file.size();
        file.close();
        // Offsets are 32-bit, as the directory stores them; the writer refuses
        // a library whose data would not fit them, using the full sizes.
        offset += lastSize;
        lastSize = static_cast<uint32_t>(size);

        ImageList *node = last ? newNode() : &head;
        if (!node)
            return failBecause(error, QStringLiteral("There is no memory for the library's directory."));
        std::memset(node, 0, sizeof *node);
        if (last)
            last->next = node;
        node->type = quint16(ImageType::Slide);
        node->offset = offset;
        setNodeName(*node, chainName(info));
        last = node;
        ++entryCount;
    }
    // With no node filled there is nothing to put the terminating node behind.
    if (!last)
        return failBecause(error, QStringLiteral("None of the slide files can be opened."));
    ImageList *terminator = newNode();
    if (!terminator)
        return failBecause(error, QStringLiteral("There is no memory for the library's directory."));
    std::memset(terminator, 0, sizeof *terminator);
    last->next = terminator;
    ++entryCount;
    return true;
}

bool listSlideFiles(const QStringList &files, const ProgressSink &progress, std::vector<ListedSlide> *listed,
                    QString *error)
{
    listed->reserve(size_t(files.size()));
    for (const QString &path : files) {
        const QFileInfo info(path);
        ListedSlide slide{path, QFile::encodeName(path), 0, QByteArray()};
        struct stat status = {};
        if (!slide.nativePath.isEmpty() && ::stat(slide.nativePath.constData(), &status) == 0) {
            if (S_ISDIR(status.st_mode))
                continue;
            slide.size = qint64(status.st_size);
            // Only a regular file is sure to end where its size says; any
            // other (a device) is copied as Qt reads it, its size's worth.
            if (!S_ISREG(status.st_mode))
                slide.nativePath.clear();
        } else {
            // What the system cannot find may still be a file Qt opens (a
            // resource); it is then decided, and copied, as Qt sees it.
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                if (info.exists())
                    continue;
                return refuseMissingFile(path, info, progress, error);
            }
            slide.size = file.size();
            slide.nativePath.clear();
        }
        slide.chainName = chainName(info);
        listed->push_back(std::move(slide));
    }
    if (listed->empty())
        return failBecause(error, QStringLiteral("None of the slide files can be opened."));
    return true;
}

} // namespace v2
} // namespace lv
