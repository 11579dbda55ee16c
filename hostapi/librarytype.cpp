// The host's library type query: a file's first bytes told as an image
// library by its version field, a slide library by its signature, in the
// host's int codes.
#include "LvImagesCore.h"
#include "librarytype_p.h"
// The host's path spelling, as every host entry point takes it.
#include "base/hostpath_p.h"
// The host reads the two headers itself, and each kind is known by its own
// format's test; the core's libraryKind peeks instead and answers no codes.
#include "imagelib/imagelibdirectory_p.h"
#include "slidelib/slidelibdirectory_p.h"

#include <QFile>

using lv::kImageLibraryCode;
using lv::kNeitherCode;
using lv::kNoFileCode;
using lv::kSlideLibraryCode;

int LVLB_GetLibraryTypeHandle(QFile *file)
{
    if (!file)
        return kNeitherCode;
    char leading[lv::kSlideLibHeaderSize] = {};
    file->seek(0);
    if (file->read(leading, lv::kImageLibHeaderSize) != lv::kImageLibHeaderSize)
        return kNeitherCode;
    if (lv::hasImageLibVersion(leading))
        return kImageLibraryCode;
    file->seek(0);
    if (file->read(leading, lv::kSlideLibHeaderSize) != lv::kSlideLibHeaderSize)
        return kNeitherCode;
    return lv::hasSlideLibSignature(leading) ? kSlideLibraryCode : kNeitherCode;
}

int LVLB_GetLibraryType(CLvString fileName)
{
    if (fileName.isEmpty())
        return kNoFileCode;
    QFile file(lv::hostPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return kNoFileCode;
    return LVLB_GetLibraryTypeHandle(&file);
}
