// Thumbnails of the three kinds of file, as the core makes them and as
// lvimages thumbnail writes them for file managers: which slide or bitmap
// stands for a file, its size bounded on the longer side, the failures in
// one sentence, and the tool's refusals to replace a file.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using lvtest::operator<<;

// 1000 x 500 units: 256 wide is 129 rows, its corner points on the first and
// last pixels.
const SlideBuilder kDoorRecords = SlideBuilder(1000, 500).colour(1).vector(0, 0, 1000, 500).colour(3).vector(0, 500, 1000, 0);
// Built from a copy of kDoorRecords, so the shared records stay without an end record and kCut can
// add its cut record straight after them.
const QByteArray kDoor = SlideBuilder(kDoorRecords).end().build();
// The door's records with the builder's third argument set, the byte-order flag that sampleSlide
// in the tool tests passes as bigEndian; its row expects exactly the picture of kDoor, so byte
// order must not change a pixel.
const QByteArray kDoorBig = SlideBuilder(1000, 500, true).colour(1).vector(0, 0, 1000, 500).colour(3)
                                .vector(0, 500, 1000, 0).end().build();
// Big-endian, 400 by 300 units: one line, then a polygon whose three corners sit between two
// fill(0, -1) records. The tool's sampleSlide uses the same bracket, and info counts it as one
// polygon. At a bound of 128 the wall is 128 by 96, exactly 4:3. As the library's first slide, it
// is the one shown ahead of the door.
const QByteArray kWall = SlideBuilder(400, 300, true).colour(5).vector(0, 300, 400, 0).fill(0, -1).fill(10, 10)
                             .fill(390, 10).fill(200, 290).fill(0, -1).end().build();
// Ten units wide and 1000 high, so the height takes the bound; its row expects 2 by 100, one pixel
// wider than the 1 that 10/1000 of 100 gives, just as the door's 129 rows are one more than half
// of 256.
const QByteArray kTall = SlideBuilder(10, 1000).colour(2).vector(0, 0, 10, 1000).end().build();
// The door's records, then an offset vector record whose operands the data
// ends before.
const QByteArray kCut = kDoorRecords.build() + QByteArray::fromHex("01fb01");

// Entry types given to ImageLibraryBuilder::entry; the rows mix them to check that a slide is
// chosen before any bitmap, even an earlier one, and that a metafile is skipped when a bitmap is
// looked for.
constexpr uint16_t kBitmapType = 0;
constexpr uint16_t kMetafileType = 1;
constexpr uint16_t kSlideType = 2;

// Red follows x and green follows y, with blue fixed, so a wrong scale or a flip changes pixels.
// The left quarter is fully transparent, so the fitted bitmap must keep alpha too. For the 30-wide
// photo, 30 / 4 is 7, so columns 0 to 6 are transparent.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, 90, x < width / 4 ? 0 : 255));
    return image;
}

// 30 by 20 is landscape and 20 by 60 portrait, so each side can be the bounded one: the photo at a
// bound of 15 is 15 by 10, the portrait at 30 is 10 by 30.
const QImage kPhoto = gradient(30, 20);
const QImage kPortrait = gradient(20, 60);

// What a thumbnail must show: a slide drawn on black by the renderer, or a
// bitmap fitted by the core, at the size the row gives.
struct Shown {
    // Set for a slide and left empty for a bitmap; expectedPicture tests the bitmap first, so a
    // row sets only one of the two.
    QByteArray slide;
    QImage bitmap;
};

// Makes the reference through the core's own functions at the row's exact size, not its bound:
// fitBitmapImage on a transparent background for a bitmap, renderSlideImage on black for a slide.
// Either failure gives a null image, which the test asserts against before comparing.
QImage expectedPicture(const Shown &shown, QSize size)
{
    if (!shown.bitmap.isNull())
        return lv::fitBitmapImage(shown.bitmap, size, Qt::transparent, nullptr).value_or(QImage());
    const std::optional<lv::SlidePicture> picture =
        lv::renderSlideImage(slideFrom(shown.slide)->slide, size, Qt::black, nullptr);
    return picture ? picture->image : QImage();
}

// ----- what stands for a file ---------------------------------------------------------------

struct PictureRow {
    const char *name;
    QByteArray file;
    // The bound on the longer side handed to renderThumbnail; a smaller picture is not enlarged to
    // reach it, as the 30 by 20 bitmap at 256 shows.
    int maxSide;
    Shown shown;
    QSize size; // worked out by hand from the proportions
};

class ThumbnailPicture : public ScratchDirTest, public testing::WithParamInterface<PictureRow>
{
};

TEST_P(ThumbnailPicture, ShowsTheFirstSlideOrBitmapWithinTheSize)
{
    const PictureRow &row = GetParam();
    // Every row writes to the same name with no extension, so the kind of file must be found from
    // its contents.
    const QString file = write(QStringLiteral("input"), row.file);
    QString why;
    const std::optional<QImage> made = lv::renderThumbnail(file, row.maxSide, &why);
    // why is only read when no thumbnail is made, and is then printed with the failure.
    ASSERT_TRUE(made) << why.toStdString();
    const QImage &thumbnail = *made;
    EXPECT_EQ(thumbnail.size(), row.size);
    EXPECT_LE(qMax(thumbnail.width(), thumbnail.height()), row.maxSide);
    const QImage expected = expectedPicture(row.shown, row.size);
    ASSERT_FALSE(expected.isNull());
    // Both sides are converted to ARGB32 so the comparison is of pixels and alpha, not of the
    // format each image came in.
    EXPECT_EQ(thumbnail.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

// Each row pairs a file with what must stand for it. Covered are the door in either byte order, an
// empty slide drawn as plain black, and a cut slide drawn up to its cut. Also covered are the
// first slide of a slide library, and the first slide of an image library ahead of an earlier
// bitmap. When an image library holds no slide, its first bitmap is shown and a metafile before it
// is passed over.
const PictureRow kPictureRows[] = {
    {"slide_file_little_endian", kDoor, 256, {kDoor, {}}, QSize(256, 129)},
    {"slide_file_big_endian", kDoorBig, 256, {kDoor, {}}, QSize(256, 129)},
    {"slide_without_records_is_black", SlideBuilder().build(), 256, {SlideBuilder().build(), {}}, QSize(256, 129)},
    {"tall_slide_bounded_by_its_height", kTall, 100, {kTall, {}}, QSize(2, 100)},
    {"slide_cut_short_drawn_up_to_the_cut", kCut, 64, {kCut, {}}, QSize(64, 33)},
    {"slide_library_shows_its_first_slide", SlideLibraryBuilder().slide("WALL", kWall).slide("DOOR", kDoor).build(),
     128, {kWall, {}}, QSize(128, 96)},
    {"image_library_shows_its_first_slide_before_an_earlier_bitmap",
     ImageLibraryBuilder().entry("PHOTO", kBitmapType, encoded(kPhoto, "PNG")).entry("LOGO", kMetafileType, "wmf")
         .entry("DOOR", kSlideType, kDoor).entry("WALL", kSlideType, kWall).build(),
     256, {kDoor, {}}, QSize(256, 129)},
    {"image_library_without_slides_shows_its_first_bitmap",
     ImageLibraryBuilder().entry("LOGO", kMetafileType, "wmf").entry("PHOTO", kBitmapType, encoded(kPhoto, "PNG"))
         .entry("TALL", kBitmapType, encoded(kPortrait, "PNG")).build(),
     15, {{}, kPhoto}, QSize(15, 10)},
    {"small_bitmap_keeps_its_own_size",
     ImageLibraryBuilder().entry("PHOTO", kBitmapType, encoded(kPhoto, "PNG")).build(), 256, {{}, kPhoto},
     QSize(30, 20)},
    {"tall_bitmap_bounded_by_its_height",
     ImageLibraryBuilder().entry("TALL", kBitmapType, encoded(kPortrait, "PNG")).build(), 30, {{}, kPortrait},
     QSize(10, 30)},
};
// RowName names each instance after its row's name field, so a failure reads as the case it is.
INSTANTIATE_TEST_SUITE_P(Kinds, ThumbnailPicture, testing::ValuesIn(kPictureRows), lvtest::RowName());

// ----- failures ----------------------------------------------------------------------------

struct FailureRow {
    const char *name;
    QByteArray file; // none: no file at all
    int maxSide;
    // The whole sentence expected in why, compared exactly.
    const char *why;
};

class ThumbnailFailure : public ScratchDirTest, public testing::WithParamInterface<FailureRow>
{
};

TEST_P(ThumbnailFailure, SaysWhyInOneSentence)
{
    const FailureRow &row = GetParam();
    // A null QByteArray writes nothing and names a path never created; QByteArray("") is empty but
    // not null, so the empty_file row does write a file of zero bytes.
    const QString file = row.file.isNull() ? path(QStringLiteral("none")) : write(QStringLiteral("input"), row.file);
    QString why;
    // renderThumbnail must give no image for every row, and the sentence it leaves in why is
    // compared as a whole.
    EXPECT_FALSE(lv::renderThumbnail(file, row.maxSide, &why));
    EXPECT_EQ(why, QString::fromUtf8(row.why));
}

// The unreadable first slide fails the whole file even though a good door follows it: the two
// bytes of "xx" fall short of the 31-byte header. Sizes 0, -5 and one past kMaxThumbnailSide are
// refused with the range 1 to 4096 in the sentence.
const FailureRow kFailureRows[] = {
    {"missing_file", QByteArray(), 256, "it cannot be opened: No such file or directory"},
    {"text_file", QByteArray("a plain text file, longer than a slide header is\n"), 256,
     "it is neither a slide, a slide library nor an image library"},
    {"empty_file", QByteArray(""), 256, "it is neither a slide, a slide library nor an image library"},
    {"slide_with_a_wrong_test_number", SlideBuilder().testNumberBytes(0x12, 0x12).end().build(), 256,
     "it is neither a slide, a slide library nor an image library"},
    {"slide_library_without_slides", SlideLibraryBuilder().build(), 256, "it holds no entries to show"},
    {"image_library_emptied", ImageLibraryBuilder().build(), 256, "it holds no entries to show"},
    {"image_library_of_metafiles_only", ImageLibraryBuilder().entry("LOGO", kMetafileType, "wmf").build(), 256,
     "it holds no slide or bitmap to show"},
    {"first_slide_unreadable_later_one_not_tried",
     ImageLibraryBuilder().entry("BAD", kSlideType, "xx").entry("DOOR", kSlideType, kDoor).build(), 256,
     "its entry \"BAD\" is not a readable slide: its 2 bytes are too few for a slide header (31 bytes)"},
    {"size_zero", kDoor, 0, "a thumbnail of 0 pixels cannot be made: its size is 1 to 4096"},
    {"size_negative", kDoor, -5, "a thumbnail of -5 pixels cannot be made: its size is 1 to 4096"},
    {"size_past_the_largest", kDoor, lv::kMaxThumbnailSide + 1,
     "a thumbnail of 4097 pixels cannot be made: its size is 1 to 4096"},
};
INSTANTIATE_TEST_SUITE_P(Refusals, ThumbnailFailure, testing::ValuesIn(kFailureRows), lvtest::RowName());

// Uses its own QTemporaryDir instead of the scratch fixture. At the largest bound the door, wider
// than tall, must take all 4096 pixels of width, and its size must equal what slideImageSize gives
// for that bound.
TEST(Thumbnail, LargestSizeIsMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("door.sld"));
    writeTestFile(file, kDoor);
    QString why;
    const std::optional<QImage> thumbnail = lv::renderThumbnail(file, lv::kMaxThumbnailSide, &why);
    ASSERT_TRUE(thumbnail) << why.toStdString();
    EXPECT_EQ(thumbnail->size(), lv::slideImageSize(slideFrom(kDoor)->slide, lv::kMaxThumbnailSide));
    EXPECT_EQ(thumbnail->width(), lv::kMaxThumbnailSide);
}

// ----- the command ---------------------------------------------------------------------------

struct CommandRow {
    const char *name;
    QStringList arguments; // after "thumbnail"; {S} is the scratch directory with its slash
    int status;
    const char *error;     // standard error, {S} expanded; empty for none
    const char *written;   // the PNG written, in the scratch directory; null for none
    const char *input;     // what it is the thumbnail of
    // The bound the reference thumbnail is made at: the --size given, or 256 when none is.
    int side;
};

// door.sld and house.slb (wall, then door) are inputs; old.png is a file
// that is there before the command runs.
class ThumbnailCommand : public ScratchDirTest, public testing::WithParamInterface<CommandRow>
{
protected:
    // Runs before each row: the fixture's own setup first, then the two inputs and old.png, so
    // every row starts from the same three files.
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        write(QStringLiteral("door.sld"), kDoor);
        write(QStringLiteral("house.slb"), SlideLibraryBuilder().slide("WALL", kWall).slide("DOOR", kDoor).build());
        write(QStringLiteral("old.png"), kOldBytes);
    }

    // Replaces each {S} with the scratch directory and a slash, for both the arguments and the
    // expected error, so messages can be matched with full paths.
    QString expand(QString text) const { return text.replace(QStringLiteral("{S}"), m_dir.path() + QLatin1Char('/')); }

    // Neither a PNG nor any kind of slide or library. That lets input_of_no_kind use old.png as an
    // input, and lets every refusal be checked by these bytes staying unchanged.
    const QByteArray kOldBytes = QByteArrayLiteral("not replaced");
};

TEST_P(ThumbnailCommand, WritesAPngOrRefusesWithOneLine)
{
    const CommandRow &row = GetParam();
    QStringList arguments{QStringLiteral("thumbnail")};
    for (const QString &argument : row.arguments)
        arguments << expand(argument);
    const ToolResult run = runLvImages(arguments);
    EXPECT_EQ(run.status, row.status) << run.err.toStdString();
    EXPECT_EQ(run.err, expand(QString::fromUtf8(row.error)));
    // The command writes only the file it is given, so standard output stays empty whether it
    // succeeds or refuses.
    EXPECT_TRUE(run.out.isEmpty());
    // Where nothing is to be written, old.png must keep its bytes, including in the rows that
    // refuse to replace it or read it as their input.
    if (!row.written) {
        EXPECT_EQ(readTestFile(path(QStringLiteral("old.png"))), kOldBytes);
        return;
    }
    const QByteArray bytes = readTestFile(path(QString::fromUtf8(row.written)));
    // The PNG signature is checked whatever the output's name, so thumb.tmp must hold a PNG as
    // well.
    EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    QString why;
    // The reference is the core's own thumbnail of the same input at the same side, so the tool
    // must write exactly what renderThumbnail makes.
    const std::optional<QImage> expected = lv::renderThumbnail(path(QString::fromUtf8(row.input)), row.side, &why);
    ASSERT_TRUE(expected) << why.toStdString();
    EXPECT_EQ(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32),
              expected->convertToFormat(QImage::Format_ARGB32));
}

// The thumbnailer row may replace old.png only because --force is given; the same output without
// it is refused. Writing over the input is refused even with --force. A size past 4096 or not a
// plain number, a missing output, and - as the output are each refused in one line.
const CommandRow kCommandRows[] = {
    {"default_size_256", {QStringLiteral("{S}door.sld"), QStringLiteral("{S}thumb.png")}, 0, "", "thumb.png",
     "door.sld", 256},
    {"library_at_a_size", {QStringLiteral("--size"), QStringLiteral("64"), QStringLiteral("{S}house.slb"),
                           QStringLiteral("{S}thumb.png")},
     0, "", "thumb.png", "house.slb", 64},
    {"as_the_thumbnailer_entry_runs_it",
     {QStringLiteral("--force"), QStringLiteral("--size"), QStringLiteral("128"), QStringLiteral("{S}house.slb"),
      QStringLiteral("{S}old.png")},
     0, "", "old.png", "house.slb", 128},
    {"png_whatever_the_name", {QStringLiteral("{S}door.sld"), QStringLiteral("{S}thumb.tmp")}, 0, "", "thumb.tmp",
     "door.sld", 256},
    {"existing_output_refused", {QStringLiteral("{S}door.sld"), QStringLiteral("{S}old.png")}, 1,
     "lvimages: {S}old.png: it exists; give --force to replace it\n", nullptr, nullptr, 0},
    {"output_over_its_input_refused_even_with_force",
     {QStringLiteral("--force"), QStringLiteral("{S}door.sld"), QStringLiteral("{S}door.sld")}, 1,
     "lvimages: {S}door.sld: it is the input {S}door.sld; nothing is ever written over an input\n", nullptr, nullptr,
     0},
    {"output_named_for_another_format", {QStringLiteral("{S}door.sld"), QStringLiteral("{S}thumb.jpg")}, 1,
     "lvimages: {S}thumb.jpg: a thumbnail is a PNG picture, not jpg: give OUTPUT.png\n", nullptr, nullptr, 0},
    {"size_past_the_largest", {QStringLiteral("--size"), QStringLiteral("4097"), QStringLiteral("{S}door.sld"),
                               QStringLiteral("{S}thumb.png")},
     1, "lvimages: --size takes the longer side in pixels, 1 to 4096, not \"4097\"\n", nullptr, nullptr, 0},
    {"size_not_a_number", {QStringLiteral("--size"), QStringLiteral("64x64"), QStringLiteral("{S}door.sld"),
                           QStringLiteral("{S}thumb.png")},
     1, "lvimages: --size takes the longer side in pixels, 1 to 4096, not \"64x64\"\n", nullptr, nullptr, 0},
    {"missing_input", {QStringLiteral("{S}none.sld"), QStringLiteral("{S}thumb.png")}, 1,
     "lvimages: {S}none.sld: it cannot be opened: No such file or directory\n", nullptr, nullptr, 0},
    {"input_of_no_kind", {QStringLiteral("{S}old.png"), QStringLiteral("{S}thumb.png")}, 1,
     "lvimages: {S}old.png: it is neither a slide, a slide library nor an image library\n", nullptr, nullptr, 0},
    {"output_missing", {QStringLiteral("{S}door.sld")}, 1,
     "lvimages: expected a slide file or a library, and the PNG file to write its thumbnail into\n", nullptr, nullptr,
     0},
    {"standard_output_refused", {QStringLiteral("{S}door.sld"), QStringLiteral("-")}, 1,
     "lvimages: -: a thumbnail is made from a file into a file: give their paths\n", nullptr, nullptr, 0},
};
INSTANTIATE_TEST_SUITE_P(Invocations, ThumbnailCommand, testing::ValuesIn(kCommandRows), lvtest::RowName());

// help thumbnail prints to standard output with status 0; its first line must be exactly the usage
// line, and the text must also show both options and an example.
TEST(ThumbnailCommandHelp, ShowsUsageOptionsAndExamples)
{
    const ToolResult run = runLvImages({QStringLiteral("help"), QStringLiteral("thumbnail")});
    EXPECT_EQ(run.status, 0);
    const QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: lvimages thumbnail [--size N] INPUT OUTPUT.png [--force]\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--size N"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--force"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Examples:\n  lvimages thumbnail"))) << text.toStdString();
}

} // namespace
