// Telling the two library kinds apart from a file's first bytes: an image
// library by its version field, a slide library by its signature.
#include "LvImagesCore.h"
#include "base/hostpath_p.h"
// Each kind is known by its own format's test: the image library's version
// field, the slide library's signature.
#include "imagelib/imagelibdirectory_p.h"
#include "slidelib/slidelibdirectory_p.h"

#include <QFile>

namespace lv {
inline namespace v2 {

LibraryKind libraryKind(QIODevice &device)
{
    const qint64 start = device.pos();
    if (start != 0 && !device.seek(0))
        return LibraryKind::Neither;
    const QByteArray leading = device.peek(kSlideLibHeaderSize);
    if (start != 0)
        device.seek(start);
    if (leading.size() >= kImageLibHeaderSize && hasImageLibVersion(leading.constData()))
        return LibraryKind::ImageLibrary;
    if (leading.size() >= kSlideLibHeaderSize && hasSlideLibSignature(leading.constData()))
        return LibraryKind::SlideLibrary;
    return LibraryKind::Neither;
}

} // namespace v2
} // namespace lv
