// The viewer tests' shared slides, pictures and the core's answers.
#include "viewerfixtures.h"

#include "librarybuilder.h"
#include "testhelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace viewertest {

// Builds a PNG in memory whose pixels are fully known, so a test can compare a decoded picture
// against it.
QByteArray pngBytes(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The mark's row is x modulo the height, so on an image wider than it is tall the line wraps
    // back to the top; at 4×2 it sets (0,0), (1,1), (2,0) and (3,1).
    for (int x = 0; x < size.width(); ++x)
        image.setPixel(x, x % size.height(), qRgb(0, 200, 60));
    return encoded(image, "PNG");
}

QByteArray placeableMetafile()
{
    // Four fixed leading bytes followed by eighteen bytes of 0x01, twenty-two bytes in all.
    return QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(18, '\x01');
}

QImage corePicture(const QByteArray &slideBytes, QSize size, QColor background)
{
    const std::unique_ptr<C_SLD> slide = slideFrom(slideBytes);
    const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(slide->slide, size, background, nullptr);
    // EXPECT rather than ASSERT, so a failed render is recorded and the function returns a null
    // image, which then fails the test's comparison.
    EXPECT_TRUE(picture);
    return picture ? picture->image : QImage();
}

QStringList coreLabels(const QString &library)
{
    lv::LibraryListing listing;
    QString why;
    // On failure the core's reason goes into the test log, and the test carries on with whatever
    // the listing holds.
    EXPECT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    QStringList labels;
    // Labels come out in the listing's entry order, each looked up through the listing's name
    // table.
    for (const lv::LibraryEntry &entry : listing.entries)
        labels << listing.names.label(entry.name);
    return labels;
}

QByteArray threeSlideLibrary()
{
    return SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).slide("WINDOW", kWindow).build();
}

} // namespace viewertest
