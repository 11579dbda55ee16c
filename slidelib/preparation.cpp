// The first pass of building a slide library: the list of slide files becomes
// the directory chain, each node holding the name a slide is stored under and
// where its data will lie relative to the start of the data area. Only the
// file system is asked (existence, whether a file opens, its size); no file is
// read, so the writer can emit header, directory and data in one pass.
#include "LvImagesCore.h"
#include "base/plumbing_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace lv {
inline namespace v1 {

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

// A name whose 8-bit form does not fit the node would make the host's strcpy_s
// leave the node empty, and an empty name ends a directory for every reader.
void setNodeName(ImageList &node, const CLvString &upperName)
{
    const QByteArray name = eightBitNameFitting(upperName, int(sizeof node.name) - 1);
    CWin32_StdLib::strcpy_s(node.name, sizeof node.name, name.constData());
}

} // namespace

bool prepareSlideList(const QStringList &files, ImageList &head, int &entryCount,
                      const ProgressSink &progress, std::vector<PreparedSlide> *accepted,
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
            const QString report = missingFileReport(info.fileName());
            if (progress)
                progress({BuildProgress::Kind::Refused, report, QString()});
            return failWith(error, QStringLiteral("%1 %2 does not exist.").arg(oneLine(report), path));
        }
        const qint64 size = file.size();
        file.close();
        CLvString name(info.completeBaseName());
        // Offsets are 32-bit, as the directory stores them; the writer refuses
        // a library whose data would not fit them, using the full sizes.
        offset += lastSize;
        lastSize = static_cast<uint32_t>(size);

        ImageList *node = last ? newNode() : &head;
        if (!node)
            return failWith(error, QStringLiteral("There is no memory for the library's directory."));
        std::memset(node, 0, sizeof *node);
        if (last)
            last->next = node;
        node->type = quint16(ImageType::Slide);
        node->offset = offset;
        name.makeUpper();
        setNodeName(*node, name);
        last = node;
        ++entryCount;
        if (accepted)
            accepted->push_back({path, size});
    }
    // With no node filled there is nothing to put the terminating node behind.
    if (!last)
        return failWith(error, QStringLiteral("None of the slide files can be opened."));
    ImageList *terminator = newNode();
    if (!terminator)
        return failWith(error, QStringLiteral("There is no memory for the library's directory."));
    std::memset(terminator, 0, sizeof *terminator);
    last->next = terminator;
    ++entryCount;
    return true;
}

} // namespace v1
} // namespace lv

bool PrepareSlidesImageList(QStringList files, ImageList &head, int &entryCount,
                            LvProgressCallback callback)
{
    lv::ProgressSink progress;
    if (callback)
        progress = [callback](const lv::BuildProgress &report) {
            callback(report.hostCode(), report.message, nullptr);
        };
    return lv::prepareSlideList(files, head, entryCount, progress, nullptr, nullptr);
}
