// lvimages render as a person runs it: many slide files and library entries
// drawn into a directory (picked by name, by pattern or with --all), a bad
// one reported and the rest drawn, the same pixels as one render of each;
// and one slide's corners: a slide cut short, one side of --size, the pixel
// limit, a transparent background.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using lvtest::operator<<;

// A 1000 by 500 slide: a line corner to corner in colour 1, then a filled polygon through three
// points, with fill(0, -1) records before and after the points. The transparent-background test
// expects pure red pixels from this line and polygon.
const QByteArray kDoor = SlideBuilder(1000, 500).colour(1).vector(0, 0, 1000, 500).fill(0, -1).fill(100, 100)
                             .fill(900, 50).fill(500, 450).fill(0, -1).end().build();
// A 400 by 300 slide with two lines in two colours. It is wall.sld, other/wall.sld and library
// entry #4 "Door", so one picture is reached both as a file and as an entry.
const QByteArray kWall = SlideBuilder(400, 300, true).colour(3).vector(0, 300, 400, 0).colour(5).vector(10, 10, 390, 10)
                             .end().build();
// The records of kUncut, then an offset vector record (0xFB01) whose second
// of three one-byte operands the data ends before.
const SlideBuilder kUncut = SlideBuilder(1000, 500).colour(2).vector(0, 0, 999, 499).vector(0, 499, 999, 0);
// kUncut is built without end(), so unended.sld holds whole records and no end record. kCut adds a
// partial record on top, which is why the two files give different notices in the corner rows.
const QByteArray kCut = kUncut.build() + QByteArray::fromHex("01fb01");
// The 1 to 100 proportions of this slide push a size taken from one side, or the proposed size,
// against the 32768-pixel side limit.
const QByteArray kTall = SlideBuilder(10, 1000).vector(0, 0, 10, 1000).end().build();

// A 30 by 20 bitmap, 3 to 2, so a width of 60 gives 60 x 40 and a height of 10 gives 15 x 10.
QImage photo()
{
    QImage image(30, 20, QImage::Format_RGB32);
    // The red value x * 8 reaches at most 232 and the green value y * 12 at most 228. Both stay
    // under 256, so no column or row repeats a colour, and a scaled or shifted copy would not
    // compare equal.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            image.setPixel(x, y, qRgb(x * 8, y * 12, 200));
    return image;
}

// Entries 1 to 7: two slides whose file names differ only in case, a slide
// that does not read, a metafile, a slide cut short, a bitmap, and a name
// with a slash.
QByteArray sampleLibrary()
{
    // Entries are numbered in this order. DOOR and Door are expected to collide on Door.png, so #4
    // becomes Door~4.png with its entry number. The slash in "a/b" is expected to become a_b.png.
    return ImageLibraryBuilder()
        .entry("DOOR", 2, kDoor)
        .entry("BAD", 2, "xx")
        .entry("LOGO", 1, "not drawn here")
        .entry("Door", 2, kWall)
        .entry("CUT", 2, kCut)
        .entry("PHOTO", 0, encoded(photo(), "PNG"))
        .entry("a/b", 2, kDoor)
        .build();
}

// Each test gets a fresh scratch directory holding the library, the slide files and a second
// wall.sld under other/.
class RenderTool : public ScratchDirTest
{
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        write(QStringLiteral("lib.ilb"), sampleLibrary());
        write(QStringLiteral("wall.sld"), kWall);
        write(QStringLiteral("cut.sld"), kCut);
        write(QStringLiteral("unended.sld"), kUncut.build());
        write(QStringLiteral("tall.sld"), kTall);
        // A 40000 by 2 bitmap, wider than the 32768-pixel side limit, which the proposed-size row
        // expects to be fitted to 32768 x 2.
        write(QStringLiteral("strip.ilb"), ImageLibraryBuilder().entry("STRIP", 0, encoded(QImage(40000, 2, QImage::Format_RGB32), "PNG")).build());
        // The directory must exist before other/wall.sld is written into it.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("other")));
        // pics already exists, so rows can give -o {S}pics without a trailing slash and still mean
        // a directory. The out/ rows rely on the slash instead.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("pics")));
        // Same file name as the top-level wall.sld, so a batch holding both must rename the later
        // picture (wall~3, after its place among the inputs).
        write(QStringLiteral("other/wall.sld"), kWall);
    }

    // {S} is the scratch directory, with its slash; {L} the library.
    QString expand(QString text) const
    {
        // {L} must be replaced first, because its replacement itself contains {S}. For example,
        // "{L}(BAD)" becomes "{S}lib.ilb(BAD)" and then "<scratch>/lib.ilb(BAD)". In the other
        // order, a {S} would be left in the text.
        return text.replace(QStringLiteral("{L}"), QStringLiteral("{S}lib.ilb")).replace(QStringLiteral("{S}"), m_dir.path() + QLatin1Char('/'));
    }

    // Applies the single-text expansion to each argument, keeping their order.
    QStringList expand(const QStringList &texts) const
    {
        QStringList expanded;
        for (const QString &text : texts)
            expanded << expand(text);
        return expanded;
    }
};

// With -j 2 the lines on standard error may come in any order, so both sides are compared sorted.
// SkipEmptyParts drops the empty piece after the final newline.
QStringList sortedLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// ----- many pictures ------------------------------------------------------------------

struct BatchRow {
    const char *name;
    QStringList arguments; // after "render"
    // Rows with only notices (renames, slides cut short) expect 0. Any failed input or bad option
    // makes it 1.
    int status;
    QStringList errors;    // the lines on standard error, in any order
    const char *directory; // where the pictures go
    QStringList written;   // file names, in the order standard output lists them
};

class RenderMany : public RenderTool, public testing::WithParamInterface<BatchRow>
{
};

// Checks the exit status, the standard error lines, the paths on standard output, and the files
// actually present in the directory.
TEST_P(RenderMany, WritesEveryPictureItCanAndReportsTheRest)
{
    const BatchRow &row = GetParam();
    const ToolResult run = runLvImages(QStringList{QStringLiteral("render")} + expand(row.arguments));
    EXPECT_EQ(run.status, row.status) << run.err.toStdString();
    // The expected lines are joined, expanded as one text, then split again, so {S} and {L} inside
    // messages become real paths.
    EXPECT_EQ(sortedLines(run.err), sortedLines(expand(row.errors.join(QLatin1Char('\n')))));

    // For rows that fail before writing, the directory may not exist. QDir then lists no entries,
    // which matches an empty written list and also shows nothing was left behind.
    const QDir directory(path(QString::fromLatin1(row.directory)));
    QStringList listed;
    for (const QString &name : row.written)
        listed << directory.filePath(name);
    // Standard output must name the full paths in input order, even when two threads finish in
    // another order.
    EXPECT_EQ(QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), listed);
    QStringList expected = row.written;
    expected.sort();
    // Every file in the directory is one of the listed pictures, with no leftovers, partial files
    // or extra names.
    EXPECT_EQ(directory.entryList(QDir::Files, QDir::Name), expected);
}

const QString kMetafileLeftOut = QStringLiteral("lvimages: {L}: entry #3 \"LOGO\" is a metafile, which lvimages cannot draw: it is left out");
// The ~4 comes from the entry number, not from a count of earlier clashes.
const QString kDoorRenamed = QStringLiteral("lvimages: {L}: entry #4 \"Door\" is written as Door~4.png: an earlier entry takes Door.png");
const QString kBadEntry = QStringLiteral("lvimages: {L}(BAD): its entry \"BAD\" is not a readable slide: its 2 bytes are too few "
                                         "for a slide header (31 bytes)");
const QString kCutEntry = QStringLiteral("lvimages: {L}(CUT): a record runs past the end of the data: the picture shows the slide up to it");

// The first two rows differ only in -j, so the thread count must not change messages, names or
// status. LOGO is only noted under --all, but naming it is a failure. "#1" selects entry 1 by
// number. "d*" picking both DOOR and Door shows patterns ignore case.
const BatchRow kBatchRows[] = {
    {"all_entries_on_two_threads",
     {QStringLiteral("--all"), QStringLiteral("{L}"), QStringLiteral("-o"), QStringLiteral("{S}out/"), QStringLiteral("-j"), QStringLiteral("2")},
     1, {kMetafileLeftOut, kDoorRenamed, kBadEntry, kCutEntry}, "out",
     {QStringLiteral("DOOR.png"), QStringLiteral("Door~4.png"), QStringLiteral("CUT.png"), QStringLiteral("PHOTO.png"), QStringLiteral("a_b.png")}},
    {"all_entries_on_one_thread",
     {QStringLiteral("--all"), QStringLiteral("{L}"), QStringLiteral("-o"), QStringLiteral("{S}out/"), QStringLiteral("-j"), QStringLiteral("1")},
     1, {kMetafileLeftOut, kDoorRenamed, kBadEntry, kCutEntry}, "out",
     {QStringLiteral("DOOR.png"), QStringLiteral("Door~4.png"), QStringLiteral("CUT.png"), QStringLiteral("PHOTO.png"), QStringLiteral("a_b.png")}},
    {"patterns_and_a_name",
     {QStringLiteral("{L}"), QStringLiteral("d*"), QStringLiteral("?HOT?"), QStringLiteral("a\\/b"), QStringLiteral("-o"), QStringLiteral("{S}out/")},
     0, {kDoorRenamed}, "out",
     {QStringLiteral("DOOR.png"), QStringLiteral("Door~4.png"), QStringLiteral("PHOTO.png"), QStringLiteral("a_b.png")}},
    {"slide_files_as_svg_into_an_existing_directory",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("{S}cut.sld"), QStringLiteral("{S}other/wall.sld"), QStringLiteral("-o"),
      QStringLiteral("{S}pics"), QStringLiteral("--format"), QStringLiteral("svg")},
     0,
     {QStringLiteral("lvimages: {S}other/wall.sld: it is drawn as wall~3.svg: an earlier file takes wall.svg"),
      QStringLiteral("lvimages: {S}cut.sld: a record runs past the end of the data: the picture shows the slide up to it")},
     "pics", {QStringLiteral("wall.svg"), QStringLiteral("cut.svg"), QStringLiteral("wall~3.svg")}},
    {"quiet_keeps_notices_back_but_not_failures",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("{S}cut.sld"), QStringLiteral("{S}other/wall.sld"), QStringLiteral("{S}none.sld"),
      QStringLiteral("-o"), QStringLiteral("{S}pics"), QStringLiteral("--quiet")},
     1,
     {QStringLiteral("lvimages: {S}none.sld: it cannot be opened: No such file or directory")},
     "pics", {QStringLiteral("wall.png"), QStringLiteral("cut.png"), QStringLiteral("wall~3.png")}},
    {"one_slide_into_a_directory",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("-o"), QStringLiteral("{S}out/"), QStringLiteral("--format"), QStringLiteral("BMP")},
     0, {}, "out", {QStringLiteral("wall.bmp")}},
    {"named_metafile_fails_and_the_rest_are_drawn",
     {QStringLiteral("{L}"), QStringLiteral("LOGO"), QStringLiteral("#1"), QStringLiteral("-o"), QStringLiteral("{S}out/")},
     1,
     {QStringLiteral("lvimages: {L}(LOGO): its entry \"LOGO\" is a metafile, which lvimages cannot draw (lvimages extract "
                     "writes out its bytes)")},
     "out", {QStringLiteral("DOOR.png")}},
    {"pattern_that_matches_nothing",
     {QStringLiteral("{L}"), QStringLiteral("Z*"), QStringLiteral("-o"), QStringLiteral("{S}out/")},
     1, {QStringLiteral("lvimages: {L}: no entry's name matches \"Z*\"")}, "out", {}},
    {"library_without_names",
     {QStringLiteral("{L}"), QStringLiteral("-o"), QStringLiteral("{S}out/")},
     1, {QStringLiteral("lvimages: {L}: name the entries to draw after it, or give --all")}, "out", {}},
    {"library_among_slide_files_without_all",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("{L}"), QStringLiteral("-o"), QStringLiteral("{S}out/")},
     1,
     {QStringLiteral("lvimages: {L}: it is a library: give --all to draw every entry, or give it first and the names of "
                     "its entries after it")},
     "out", {}},
    {"several_pictures_into_one_file",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("{S}cut.sld"), QStringLiteral("{S}tall.sld"), QStringLiteral("-o"), QStringLiteral("{S}out.png")},
     1, {QStringLiteral("lvimages: {S}out.png: several pictures are written into a directory: give -o DIR/")}, "out", {}},
    {"no_jobs",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("-o"), QStringLiteral("{S}out/"), QStringLiteral("-j"), QStringLiteral("0")},
     1, {QStringLiteral("lvimages: -j takes a number of at least 1, not \"0\"")}, "out", {}},
    {"unknown_format",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("-o"), QStringLiteral("{S}out/"), QStringLiteral("--format"), QStringLiteral("xyz")},
     1, {QStringLiteral("lvimages: --format: Qt writes no \"xyz\" pictures (svg, pdf, dxf, png, jpg, bmp, ppm, ... are written)")}, "out", {}},
    {"format_against_the_files_suffix",
     {QStringLiteral("{S}wall.sld"), QStringLiteral("-o"), QStringLiteral("{S}out.png"), QStringLiteral("--format"), QStringLiteral("svg")},
     1,
     {QStringLiteral("lvimages: {S}out.png: its suffix names png, not svg as --format asks")},
     "out", {}},
};
// Instantiates RenderMany once for each row of kBatchRows.
INSTANTIATE_TEST_SUITE_P(Invocations, RenderMany, testing::ValuesIn(kBatchRows), lvtest::RowName());

// Every picture of a batch is, pixel for pixel, what render makes of that one
// entry alone.
TEST_F(RenderTool, BatchPicturesAreTheSingleRenders)
{
    // The library path, expanded to a one-element list.
    const QStringList library = expand(QStringList{QStringLiteral("{L}")});
    // Two passes: default options, then a height of 90 with a transparent background. The equality
    // must hold when scaling and alpha are involved too.
    for (const QStringList &options : {QStringList(), QStringList{QStringLiteral("--size"), QStringLiteral("x90"),
                                                                  QStringLiteral("--background"), QStringLiteral("transparent")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const QString directory = path(QStringLiteral("batch/"));
        // Clears the previous pass's pictures, so a stale file cannot pass for this pass's output.
        QDir(directory).removeRecursively();
        // The status is not checked: the batch exits 1 because of entry BAD, but still writes the
        // other pictures.
        runLvImages(QStringList{QStringLiteral("render"), QStringLiteral("--all")} + library
                    + QStringList{QStringLiteral("-o"), directory, QStringLiteral("-j"), QStringLiteral("2")} + options);
        const struct {
            const char *entry;
            const char *file;
        } pictures[] = {{"=DOOR", "DOOR.png"}, {"=Door", "Door~4.png"}, {"CUT", "CUT.png"}, {"PHOTO", "PHOTO.png"}, {"a\\/b", "a_b.png"}};
        for (const auto &picture : pictures) {
            SCOPED_TRACE(picture.entry);
            const QString single = path(QStringLiteral("single.png"));
            runLvImages(QStringList{QStringLiteral("render")} + library
                        + QStringList{QString::fromLatin1(picture.entry), QStringLiteral("-o"), single} + options);
            // A missing batch file loads as a null image and stops this entry at the next check.
            const QImage fromBatch(directory + QString::fromLatin1(picture.file));
            ASSERT_FALSE(fromBatch.isNull());
            // QImage equality compares size, format and every pixel.
            EXPECT_EQ(fromBatch, QImage(single));
            // Removed so the next entry's run cannot leave an older single.png to be compared.
            QFile::remove(single);
        }
    }
}

// ----- one picture's corners ----------------------------------------------------------

struct CornerRow {
    const char *name;
    QStringList arguments; // after "render", before "-o OUT"
    // The file name given to -o. Its suffix decides whether the size is read from an SVG or from a
    // decoded image.
    const char *output;
    int status;
    QString error;         // the line on standard error, or none
    // An invalid size (QSize()) means the run must leave no file at out.
    QSize size;            // of the picture written; invalid for none
};

class RenderCorner : public RenderTool, public testing::WithParamInterface<CornerRow>
{
};

TEST_P(RenderCorner, ExitStatusLineAndPicture)
{
    const CornerRow &row = GetParam();
    const QString out = path(QString::fromLatin1(row.output));
    // "-o OUT" goes last, after the row's arguments.
    const ToolResult run = runLvImages(QStringList{QStringLiteral("render")} + expand(row.arguments) + QStringList{QStringLiteral("-o"), out});
    EXPECT_EQ(run.status, row.status) << run.err.toStdString();
    // Either exactly one line with its newline, or nothing at all on standard error.
    EXPECT_EQ(run.err, row.error.isEmpty() ? QString() : expand(row.error) + QLatin1Char('\n'));
    if (!row.size.isValid()) {
        EXPECT_FALSE(QFileInfo::exists(out));
    } else if (out.endsWith(QLatin1String(".svg"))) {
        // SVG output is not decoded. The requested size is found as its width and height attribute
        // text.
        EXPECT_TRUE(readTestFile(out).contains(QStringLiteral("width=\"%1\" height=\"%2\"").arg(row.size.width()).arg(row.size.height()).toUtf8()));
    } else {
        EXPECT_EQ(QImage(out).size(), row.size);
    }
}

// The same notice whether the cut-short slide goes to PNG or SVG.
const QString kCutFile = QStringLiteral("lvimages: {S}cut.sld: a record runs past the end of the data: the picture shows the slide up to it");

// 8193 x 8192 is 67117056 pixels, 8192 over the limit of 8192 x 8192 = 67108864. 32769 x 1 is tiny
// in area but too long a side, and is refused even for SVG. PHOTO at height 9000 is 13500 x 9000 =
// 121500000 pixels.
const CornerRow kCornerRows[] = {
    {"cut_short_is_drawn_up_to_the_cut", {QStringLiteral("{S}cut.sld"), QStringLiteral("--size"), QStringLiteral("201x101")},
     "out.png", 0, kCutFile, QSize(201, 101)},
    {"cut_short_as_svg", {QStringLiteral("{S}cut.sld"), QStringLiteral("--size"), QStringLiteral("201x101")},
     "out.svg", 0, kCutFile, QSize(201, 101)},
    {"cut_after_a_whole_record_lacks_its_end_record", {QStringLiteral("{S}unended.sld"), QStringLiteral("--size"), QStringLiteral("201x101")},
     "out.png", 0,
     QStringLiteral("lvimages: {S}unended.sld: its data ends before an end record: the picture shows the slide up to there"),
     QSize(201, 101)},
    {"width_alone_keeps_proportions", {QStringLiteral("{L}"), QStringLiteral("=DOOR"), QStringLiteral("--size"), QStringLiteral("201")},
     "out.png", 0, QString(), QSize(201, 101)},
    {"height_alone_keeps_proportions", {QStringLiteral("{L}"), QStringLiteral("=DOOR"), QStringLiteral("--size"), QStringLiteral("x101")},
     "out.png", 0, QString(), QSize(201, 101)},
    {"bitmap_width_alone", {QStringLiteral("{L}"), QStringLiteral("PHOTO"), QStringLiteral("--size"), QStringLiteral("60")},
     "out.png", 0, QString(), QSize(60, 40)},
    {"bitmap_height_alone", {QStringLiteral("{L}"), QStringLiteral("PHOTO"), QStringLiteral("--size"), QStringLiteral("x10")},
     "out.png", 0, QString(), QSize(15, 10)},
    {"past_the_pixel_limit", {QStringLiteral("{S}wall.sld"), QStringLiteral("--size"), QStringLiteral("8193x8192")}, "out.png", 1,
     QStringLiteral("lvimages: {S}wall.sld: a picture of 8193 x 8192 pixels is past the limit of 67108864 pixels "
                    "(8192 x 8192), each side 1 to 32768"),
     QSize()},
    {"side_past_the_limit", {QStringLiteral("{S}wall.sld"), QStringLiteral("--size"), QStringLiteral("32769x1")}, "out.svg", 1,
     QStringLiteral("lvimages: {S}wall.sld: a picture of 32769 x 1 pixels is past the limit of 67108864 pixels "
                    "(8192 x 8192), each side 1 to 32768"),
     QSize()},
    {"proportions_past_the_limit", {QStringLiteral("{S}tall.sld"), QStringLiteral("--size"), QStringLiteral("2000")}, "out.png", 1,
     QStringLiteral("lvimages: {S}tall.sld: a picture of 2000 x 65536 pixels is past the limit of 67108864 pixels "
                    "(8192 x 8192), each side 1 to 32768"),
     QSize()},
    {"proposed_size_of_a_tall_slide_is_within_the_limit", {QStringLiteral("{S}tall.sld")}, "out.png", 0, QString(),
     QSize(329, 32768)},
    {"proposed_size_of_a_long_bitmap_is_within_the_limit", {QStringLiteral("{S}strip.ilb"), QStringLiteral("STRIP")}, "out.png", 0,
     QString(), QSize(32768, 2)},
    {"bitmap_past_the_limit", {QStringLiteral("{L}"), QStringLiteral("PHOTO"), QStringLiteral("--size"), QStringLiteral("x9000")}, "out.png", 1,
     QStringLiteral("lvimages: {L}(PHOTO): a picture of 13500 x 9000 pixels is past the limit of 67108864 pixels "
                    "(8192 x 8192), each side 1 to 32768"),
     QSize()},
    {"nothing_after_x", {QStringLiteral("{S}wall.sld"), QStringLiteral("--size"), QStringLiteral("200x")}, "out.png", 1,
     QStringLiteral("lvimages: --size takes WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not \"200x\""), QSize()},
    {"x_alone", {QStringLiteral("{S}wall.sld"), QStringLiteral("--size"), QStringLiteral("x")}, "out.png", 1,
     QStringLiteral("lvimages: --size takes WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not \"x\""), QSize()},
};
// Instantiates RenderCorner once for each row of kCornerRows.
INSTANTIATE_TEST_SUITE_P(Rows, RenderCorner, testing::ValuesIn(kCornerRows), lvtest::RowName());

// The records before the cut are drawn as the whole slide of those records
// alone would be.
TEST_F(RenderTool, CutShortSlideShowsTheRecordsBeforeTheCut)
{
    // Statuses are not checked here. A run that writes nothing gives a null image, which the
    // isNull check catches.
    const QString cut = path(QStringLiteral("cut.png"));
    const QString uncut = path(QStringLiteral("uncut.png"));
    runLvImages({QStringLiteral("render"), path(QStringLiteral("cut.sld")), QStringLiteral("-o"), cut});
    // write returns the path of the file it made, which is passed straight to render.
    runLvImages({QStringLiteral("render"), write(QStringLiteral("uncut.sld"), kUncut.build()), QStringLiteral("-o"), uncut});
    const QImage picture(cut);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture, QImage(uncut));
    // Checks against a black picture of the same size and format, so two empty renders cannot pass
    // as equal.
    QImage blank(picture.size(), picture.format());
    blank.fill(Qt::black);
    EXPECT_NE(picture, blank) << "the lines before the cut are drawn";
}

TEST_F(RenderTool, TransparentBackgroundIsAnAlphaChannel)
{
    // 201 x 101 is DOOR at about a fifth of its size. The pixel (200, 100) is the bottom-right
    // corner.
    const QString out = path(QStringLiteral("out.png"));
    const ToolResult run = runLvImages({QStringLiteral("render"), path(QStringLiteral("lib.ilb")), QStringLiteral("=DOOR"), QStringLiteral("-o"),
                                        out, QStringLiteral("--size"), QStringLiteral("201x101"), QStringLiteral("--background"),
                                        QStringLiteral("transparent")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage picture(out);
    ASSERT_TRUE(picture.hasAlphaChannel());
    // That corner pixel must have alpha 0.
    EXPECT_EQ(qAlpha(picture.pixel(200, 100)), 0) << "background";
    bool red = false;
    // Scans every pixel for an exact opaque red, stopping at the first one found. An antialiased
    // or blended edge alone would not count.
    for (int y = 0; y < picture.height() && !red; ++y)
        for (int x = 0; x < picture.width() && !red; ++x)
            red = picture.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_TRUE(red) << "the opaque red line and polygon";
}

} // namespace
