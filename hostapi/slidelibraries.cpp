// The host's slide library entry points: the directory read into a chain of
// ImageList nodes and its release, the two passes of building a library with
// the host's progress callback, and fetching a slide from a slide library
// alone. The format's reading and writing are the core's.
#include "LvImagesCore.h"
// The chain of nodes and the one-pass location of an entry are the slide
// library reader's own; the core API offers listings instead.
#include "slidelib/slidelibdirectory_p.h"
// The first pass of the host's two-pass build fills the host's own chain of
// nodes, which only the host interface hands out.
#include "slidelib/preparation_p.h"
// The host's names are matched as every lookup matches them.
#include "base/entryname_p.h"
// The host's path spelling, as every host entry point takes it.
#include "base/hostpath_p.h"

#include <QFile>

namespace {

// The host's callback takes a code, the message and an always-null pointer;
// the code is 0 for a refusal, else 1.
lv::ProgressSink progressToHost(LvProgressCallback callback)
{
    if (!callback)
        return {};
    return [callback](const lv::BuildProgress &report) {
        callback(report.kind == lv::BuildProgress::Kind::Refused ? 0 : 1, report.message, nullptr);
    };
}

} // namespace

int GetSlideLibListHandle(QFile *file, ImageList *head)
{
    return lv::readSlideLibChain(file, head);
}

int GetSlideLibList(wchar_t const *path, ImageList *head)
{
    if (!path || !head)
        return 0;
    QFile file(static_cast<const QString &>(CLvString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return GetSlideLibListHandle(&file, head);
}

int DelEntryLibList(ImageList *head)
{
    if (!head)
        return 0;
    lv::releaseSlideLibChain(*head);
    return 1;
}

bool PrepareSlidesImageList(QStringList files, ImageList &head, int &entryCount,
                            LvProgressCallback callback)
{
    return lv::prepareSlideList(files, head, entryCount, progressToHost(callback), nullptr);
}

int CLvImages::createSlideLibrary(QStringList files, QString libraryName, LvProgressCallback callback)
{
    return lv::buildSlideLibrary(files, libraryName, progressToHost(callback), nullptr) ? 1 : 0;
}

int CLvImages::LVLB_GetSLDFromSLBwithHandle(C_SLD &sld, QFile *file, QString slideName)
{
    if (!file || slideName.isEmpty())
        return 0;
    lv::LibraryEntry entry;
    bool found = false;
    if (!lv::locateSlideLibraryEntry(*file, lv::EntryNameMatcher(slideName), &entry, &found, nullptr) || !found)
        return 0;
    // An offset past the end shows up as a failed read.
    file->seek(entry.position);
    // Taken in 32 bits and stored as it comes: a length of zero or less makes
    // the reader take the file's size, and its check against the bytes left
    // then fails the read.
    const auto length = static_cast<int32_t>(static_cast<uint32_t>(entry.size));
    // A holder is expected empty; one that still holds a slide gives its block
    // back before it takes the next, so that no block is lost.
    CLvImages::DestroySlideData(&sld.slide);
    sld.slide.dataLength = length;
    return OpenSlideFileHandle(file, &sld.slide);
}

int CLvImages::LVLB_GetSLDFromSLB(C_SLD &sld, QString libraryName, QString slideName)
{
    if (libraryName.isEmpty() || slideName.isEmpty())
        return 0;
    QFile file(lv::hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return LVLB_GetSLDFromSLBwithHandle(sld, &file, slideName);
}
