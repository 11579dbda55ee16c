// lvimages on libraries: list, extract and sheet, and the slide commands
// given LIBRARY NAME, with the two kinds of library told apart by content.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three slides shared by the library tests. kWall carries more commands than kDoor, so their bytes
// differ, and each byte-for-byte check can tell which entry was written where.
const QByteArray kDoor = SlideBuilder(400, 300).colour(1).vector(0, 0, 399, 299).end().build();
const QByteArray kWall = SlideBuilder(400, 300).colour(2).fill(3, 0).vector(50, 50, 350, 50).vector(350, 50, 350, 250).end().build();
const QByteArray kWindow = SlideBuilder(300, 300, true).colour(5).vector(0, 150, 299, 150).end().build();

// Fills an image of the given size with one colour and encodes it as PNG. It serves as a bitmap
// entry's payload, and the sheet test looks for that colour where the entry is drawn.
QByteArray pngBytes(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

// Adds nothing to ScratchDirTest; the tests below use its write and path to place their files.
class LibraryTool : public ScratchDirTest
{
};

TEST_F(LibraryTool, ListShowsNameTypePositionAndSizePerEntry)
{
    // The trailing byte follows the last slide and is counted in its size, hence kWall.size() + 1
    // for "wall" below. Positions come from the builder, so the expected text does not depend on
    // how the library is laid out.
    const SlideLibraryBuilder plan = SlideLibraryBuilder().slide("DOOR", kDoor).slide("wall", kWall).trailing("\x1a");
    // Types 0, 1 and 2 are listed as bitmap, metafile and slide, and an unknown 9 as type-9. Each
    // size is the payload's length: "BMbytes" gives 7, "wmf" 3 and "?" 1.
    const ImageLibraryBuilder pics = ImageLibraryBuilder()
                                         .entry("PHOTO", 0, "BMbytes")
                                         .entry("NOTE", 1, "wmf")
                                         .entry("Door", 2, kDoor)
                                         .entry("ODD", 9, "?");
    // One library and the list output expected for it: one line per entry in directory order, with
    // name, kind, position and size separated by tabs.
    struct Row {
        const char *name;
        QString library;
        QString expected;
    } rows[] = {
        {"slide library", write(QStringLiteral("plan.slb"), plan.build()),
         QStringLiteral("DOOR\tslide\t%1\t%2\nwall\tslide\t%3\t%4\n")
             .arg(plan.positionOf(0)).arg(kDoor.size()).arg(plan.positionOf(1)).arg(kWall.size() + 1)},
        {"image library", write(QStringLiteral("pics.ilb"), pics.build()),
         QStringLiteral("PHOTO\tbitmap\t%1\t7\nNOTE\tmetafile\t%2\t3\nDoor\tslide\t%3\t%4\nODD\ttype-9\t%5\t1\n")
             .arg(pics.blockPosition(0)).arg(pics.blockPosition(1)).arg(pics.blockPosition(2)).arg(kDoor.size())
             .arg(pics.blockPosition(3))},
    };
    // Both kinds go through the same list command; the tool tells them apart by their bytes.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ToolResult run = runLvImages({QStringLiteral("list"), row.library});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(run.out), row.expected);
    }
}

TEST_F(LibraryTool, ExtractWritesEverySlideByteForByte)
{
    // As libraries from other programs come: no terminating entry, names in
    // lower case, a byte after the last slide.
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder()
                                                                .slide("door", kDoor)
                                                                .slide("Wall", kWall)
                                                                .slide("DOOR", kWindow)
                                                                .withoutTerminator()
                                                                .trailing("\x1a")
                                                                .build());
    const QString out = path(QStringLiteral("out"));
    const ToolResult run = runLvImages({QStringLiteral("extract"), plan, QStringLiteral("-o"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // No entry is dropped: the one whose file name an earlier entry took
    // (ignoring case) is written under its name and its position.
    QStringList files = QDir(out).entryList(QDir::Files);
    files.sort();
    // QStringList::sort compares case-sensitively, so 'D' (68) sorts before 'W' (87), which sorts
    // before 'd' (100). "door" came first and keeps door.sld. The third entry, "DOOR", collides
    // with it ignoring case and gets ~3, its one-based position.
    EXPECT_EQ(files, QStringList({QStringLiteral("DOOR~3.sld"), QStringLiteral("Wall.sld"), QStringLiteral("door.sld")}));
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("door.sld"))), kDoor);
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("Wall.sld"))), kWall);
    // The last slide runs to the end of the file, the trailing byte with it.
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("DOOR~3.sld"))), kWindow + "\x1a");
    // Notices go to standard error; standard output lists the files written.
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: entry #3 \"DOOR\" is written as DOOR~3.sld: an earlier entry "
                                      "takes DOOR.sld\n").arg(plan));
    // Three files were written, so there are three lines of output.
    EXPECT_EQ(run.out.count('\n'), 3) << run.out.constData();
}

TEST_F(LibraryTool, ExtractTakesNamesInAnyCase)
{
    const QString plan = write(QStringLiteral("plan.slb"),
                               SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).slide("A/B", kWindow).build());
    const QString out = path(QStringLiteral("out"));
    // "wall" and "a/b" pick entries WALL and A/B. The files take the entry's stored name, not the
    // argument's case.
    ToolResult run = runLvImages({QStringLiteral("extract"), plan, QStringLiteral("wall"), QStringLiteral("a/b"),
                           QStringLiteral("-o"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A name is never a path: its slash stays inside the directory.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({QStringLiteral("A_B.sld"), QStringLiteral("WALL.sld")}));
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("WALL.sld"))), kWall);
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("A_B.sld"))), kWindow);

    const QString none = path(QStringLiteral("none"));
    // ROOF is not in the library, so the run fails as a whole: DOOR, which does exist, is not
    // written either.
    run = runLvImages({QStringLiteral("extract"), plan, QStringLiteral("DOOR"), QStringLiteral("ROOF"),
                   QStringLiteral("-o"), none});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: it holds no entry named \"ROOF\"\n").arg(plan));
    // The output directory is not even created.
    EXPECT_FALSE(QDir(none).exists()) << "nothing is written when a name is missing";
}

TEST_F(LibraryTool, ExtractTakesPatterns)
{
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder()
                                                                .slide("DOOR", kDoor)
                                                                .slide("WALL", kWall)
                                                                .slide("DOOR2", kWindow)
                                                                .slide("WINDOW", kWindow)
                                                                .build());
    const QString out = path(QStringLiteral("out"));
    // "w?ll" picks WALL; "d*" picks DOOR and DOOR2 in directory order. "wall" picks WALL again and
    // adds nothing. WINDOW matches no pattern and is left out.
    ToolResult run = runLvImages({QStringLiteral("extract"), plan, QStringLiteral("w?ll"), QStringLiteral("d*"),
                                  QStringLiteral("wall"), QStringLiteral("-o"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Each entry once, in the order the patterns pick them.
    EXPECT_EQ(QString::fromUtf8(run.out), QStringLiteral("%1/WALL.sld\n%1/DOOR.sld\n%1/DOOR2.sld\n").arg(out));
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("DOOR2.sld"))), kWindow);

    const QString none = path(QStringLiteral("none"));
    // One pattern matching nothing fails the run with status 1, just as a missing plain name does.
    run = runLvImages({QStringLiteral("extract"), plan, QStringLiteral("DOOR"), QStringLiteral("R*F"), QStringLiteral("-o"), none});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: no entry's name matches \"R*F\"\n").arg(plan));
    EXPECT_FALSE(QDir(none).exists()) << "nothing is written when a pattern matches nothing";
}

TEST_F(LibraryTool, ExtractGivesImageLibraryEntriesTheirKindsExtension)
{
    const QByteArray png = pngBytes(Qt::red, QSize(4, 4));
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                               .entry("PHOTO", 0, png)
                                                               .entry("NOTE", 1, "wmf-bytes")
                                                               .entry("DOOR", 2, kDoor)
                                                               .build());
    const QString out = path(QStringLiteral("out"));
    // Giving no names extracts every entry.
    const ToolResult run = runLvImages({QStringLiteral("extract"), pics, QStringLiteral("-o"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A bitmap entry holding PNG bytes becomes .png, a metafile entry .wmf and a slide entry .sld.
    // The payload is written unchanged.
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("PHOTO.png"))), png);
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("NOTE.wmf"))), QByteArray("wmf-bytes"));
    EXPECT_EQ(readTestFile(QDir(out).filePath(QStringLiteral("DOOR.sld"))), kDoor);
}

// render, info and dump give the same for a slide in a library as for the
// same slide in a file of its own, whatever the files are called.
// The core's plan, which extract and the viewer both carry out: every entry
// named once, none dropped for a taken name, one that cannot be read left out
// and counted, and nothing written.
TEST(ExtractionPlan, NamesEveryEntryAndLeavesOutWhatCannotBeRead)
{
    // DOOR and Door collide ignoring case, and a/b holds a slash. CUT claims 100000 bytes, more
    // than the library holds, so it cannot be read.
    QByteArray bytes = ImageLibraryBuilder()
                           .entry("DOOR", 2, kDoor)
                           .entry("Door", 2, kWall)
                           .entry("PHOTO", 0, pngBytes(Qt::red, QSize(4, 3)))
                           .entry("LOGO", 1, "metafile bytes")
                           .entry("a/b", 2, kWindow)
                           .entryClaiming("CUT", 2, 100000, kDoor)
                           .build();
    // The listing and the plan read from memory through this buffer rather than from a file.
    QBuffer library(&bytes);
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    lv::LibraryListing listing;
    QString why;
    // Automatic name encoding; if the listing cannot be read, why holds the reason shown on
    // failure.
    ASSERT_TRUE(takeResult(lv::readLibraryListing(library, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    QTemporaryDir scratch;
    const QString directory = scratch.filePath(QStringLiteral("out"));
    // The requested order is 5, 4, 0, 1, 2, 3. The plan keeps that order and drops 5 (CUT). The
    // directory does not exist yet, and the plan must not create it.
    const lv::ExtractionPlan plan = lv::planExtraction(library, listing, {5, 4, 0, 1, 2, 3}, directory);
    QStringList names, ownNames;
    std::vector<int> indexes;
    for (const lv::ExtractedFile &file : plan.files) {
        // Every planned file lies directly in the given directory, whatever its entry's name.
        EXPECT_EQ(QFileInfo(file.path).dir().path(), directory);
        names << QFileInfo(file.path).fileName();
        ownNames << file.ownName;
        indexes.push_back(file.index);
    }
    // Entry 4 (a/b) becomes a_b.sld, and entry 0 takes DOOR.sld. Entry 1, "Door", would clash
    // ignoring case, so it gets ~2, its one-based position.
    EXPECT_EQ(names, QStringList({QStringLiteral("a_b.sld"), QStringLiteral("DOOR.sld"), QStringLiteral("Door~2.sld"),
                                  QStringLiteral("PHOTO.png"), QStringLiteral("LOGO.wmf")}));
    // ownName keeps the name the entry would have had without the clash.
    EXPECT_EQ(ownNames[2], QStringLiteral("Door.sld"));
    EXPECT_EQ(indexes, std::vector<int>({4, 0, 1, 2, 3}));
    QString cut;
    // Checking the CUT entry on its own against the library's size gives the message the plan must
    // record as its one failure.
    EXPECT_FALSE(lv::checkLibraryEntry(listing.entries[5], bytes.size(), &cut));
    EXPECT_EQ(plan.failures, QStringList{cut});
    EXPECT_FALSE(QFileInfo::exists(directory));
}

TEST_F(LibraryTool, SlideCommandsTakeLibraryAndName)
{
    // The extensions point the wrong way on purpose: window.slb is a bare slide, plan.sld a slide
    // library, pics.png an image library. Only content decides which is which.
    const QString file = write(QStringLiteral("window.slb"), kWindow);
    const QString plan = write(QStringLiteral("plan.sld"), SlideLibraryBuilder().slide("DOOR", kDoor).slide("WINDOW", kWindow).build());
    const QString pics = write(QStringLiteral("pics.png"), ImageLibraryBuilder().entry("PHOTO", 0, "BM").entry("window", 2, kWindow).build());
    for (const QString &library : {plan, pics}) {
        SCOPED_TRACE(library.toStdString());
        const ToolResult dumpFile = runLvImages({QStringLiteral("dump"), file});
        // The name is looked up ignoring case: "Window", "WINDOW" and "window" all find the entry.
        const ToolResult dumpEntry = runLvImages({QStringLiteral("dump"), library, QStringLiteral("Window")});
        ASSERT_EQ(dumpEntry.status, 0) << dumpEntry.err.toStdString();
        EXPECT_EQ(dumpEntry.out, dumpFile.out);

        const ToolResult infoFile = runLvImages({QStringLiteral("info"), file});
        const ToolResult infoEntry = runLvImages({QStringLiteral("info"), library, QStringLiteral("WINDOW")});
        ASSERT_EQ(infoEntry.status, 0) << infoEntry.err.toStdString();
        // The first line names the library with the entry's stored name in brackets. Everything
        // from the first newline on must match what the bare slide gives.
        EXPECT_TRUE(infoEntry.out.startsWith(QStringLiteral("slide: %1(WINDOW)\n").arg(library).toUtf8()));
        EXPECT_EQ(infoEntry.out.mid(infoEntry.out.indexOf('\n')), infoFile.out.mid(infoFile.out.indexOf('\n')));

        // Pictures of their own for each library: the tool replaces none.
        const QString fromFile = library + QStringLiteral("-file.png");
        const QString fromEntry = library + QStringLiteral("-entry.png");
        ASSERT_EQ(runLvImages({QStringLiteral("render"), file, QStringLiteral("-o"), fromFile}).status, 0);
        ASSERT_EQ(runLvImages({QStringLiteral("render"), library, QStringLiteral("window"), QStringLiteral("-o"), fromEntry}).status, 0);
        // The picture rendered from the entry and the one from the bare slide must be equal pixel
        // for pixel.
        EXPECT_EQ(QImage(fromEntry), QImage(fromFile));
    }
}

TEST_F(LibraryTool, SaysWhenTheKindOfFileDoesNotFitTheArguments)
{
    // door.slb holds a bare slide and plan.sld a library. notes.slb holds 100 'n' bytes and is
    // neither kind.
    const QString slide = write(QStringLiteral("door.slb"), kDoor);
    const QString plan = write(QStringLiteral("plan.sld"), SlideLibraryBuilder().slide("DOOR", kDoor).build());
    const QString text = write(QStringLiteral("notes.slb"), QByteArray(100, 'n'));
    struct Row {
        QStringList args;
        QString err;
    } rows[] = {
        {{QStringLiteral("info"), plan},
         QStringLiteral("lvimages: %1: it is a library: name one of its slides after it (lvimages list shows them)\n").arg(plan)},
        {{QStringLiteral("info"), slide, QStringLiteral("DOOR")},
         QStringLiteral("lvimages: %1: it is a slide file, not a library: give it without a name\n").arg(slide)},
        {{QStringLiteral("info"), text, QStringLiteral("DOOR")},
         QStringLiteral("lvimages: %1: it is neither a slide library nor an image library\n").arg(text)},
        {{QStringLiteral("list"), slide},
         QStringLiteral("lvimages: %1: it is neither a slide library nor an image library\n").arg(slide)},
        {{QStringLiteral("info"), plan, QStringLiteral("DOOR"), QStringLiteral("WALL")},
         QStringLiteral("lvimages: expected a slide file, or a library and the name of a slide in it\n")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const ToolResult run = runLvImages(row.args);
        // Every row fails with status 1 and exactly this one message.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, row.err);
    }
}

// The sheet: cells of a fixed size in directory order, each holding the
// entry drawn by the renderer as lvimages render draws it, its name under it.
TEST_F(LibraryTool, SheetDrawsEveryEntryInItsCell)
{
    // Five entries, SLIDE0 to SLIDE4, drawn with the sheet's default column count.
    const QByteArray slides[] = {kDoor, kWall, kWindow, kDoor, kWall};
    SlideLibraryBuilder builder;
    for (int i = 0; i < 5; ++i)
        builder.slide(QByteArray("SLIDE") + QByteArray::number(i), slides[i]);
    const QString plan = write(QStringLiteral("plan.slb"), builder.build());
    const QString sheetPath = path(QStringLiteral("sheet.png"));
    const ToolResult run = runLvImages({QStringLiteral("sheet"), plan, QStringLiteral("-o"), sheetPath});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage sheet = QImage(sheetPath).convertToFormat(QImage::Format_RGB32);

    const lv::SheetLayout layout;
    const int columns = 4; // five entries: at least four side by side
    // Each cell is the picture plus an 8-pixel margin on each side; the picture below starts at
    // (8, 8) in its cell.
    const int pitchWidth = layout.picture.width() + 16;
    ASSERT_EQ(sheet.width(), columns * pitchWidth);
    // Five entries in four columns need two rows of equal height.
    ASSERT_EQ(sheet.height() % 2, 0);
    const int pitchHeight = sheet.height() / 2;
    // The cell must be taller than the picture and its margins, to leave room for the name.
    ASSERT_GT(pitchHeight, layout.picture.height() + 16);
    // The bottom-right pixel lies in cell 7, which has no entry, so it gives the colour of an
    // empty cell.
    const QRgb emptyCell = sheet.pixel(sheet.width() - 1, sheet.height() - 1);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // For example, i = 5 is column 1, row 1, so the cell starts at (pitchWidth, pitchHeight).
        const QRect cell((i % columns) * pitchWidth, (i / columns) * pitchHeight, pitchWidth, pitchHeight);
        const QRect picture(cell.topLeft() + QPoint(8, 8), layout.picture);
        // The label band spans the whole cell width, from just below the picture to the cell's
        // bottom.
        const QRect label(cell.left(), picture.bottom() + 1, cell.width(), cell.bottom() - picture.bottom());
        const QImage labelPixels = sheet.copy(label);
        int differing = 0;
        for (int y = 0; y < labelPixels.height(); ++y)
            for (int x = 0; x < labelPixels.width(); ++x)
                differing += labelPixels.pixel(x, y) != emptyCell;
        // Cells 5 to 7 hold no entry, so every pixel in them must be the empty colour.
        if (i >= 5) {
            EXPECT_EQ(differing, 0) << "an empty cell has something in it";
            continue;
        }
        // More than 20 differing pixels is taken to mean text is drawn there.
        EXPECT_GT(differing, 20) << "no name under the picture";
        QBuffer buffer;
        buffer.setData(slides[i]);
        buffer.open(QIODevice::ReadOnly);
        C_SLD slide;
        ASSERT_TRUE(lv::readSlide(buffer, slides[i].size(), &slide.slide, nullptr));
        // The slide is drawn alone with the layout's picture size and background. The sheet's
        // picture area must equal that drawing exactly.
        const std::optional<lv::SlidePicture> expected =
            lv::renderSlideImage(slide.slide, layout.picture, layout.background, nullptr);
        ASSERT_TRUE(expected);
        ASSERT_EQ(expected->drawing, lv::SlideDrawing::Whole);
        EXPECT_EQ(sheet.copy(picture), expected->image.convertToFormat(QImage::Format_RGB32));
    }

    // With two columns, five entries need three rows. The cell size stays the same; only the grid
    // changes.
    const ToolResult narrow = runLvImages({QStringLiteral("sheet"), plan, QStringLiteral("--columns"), QStringLiteral("2"),
                                    QStringLiteral("-o"), path(QStringLiteral("narrow.png"))});
    ASSERT_EQ(narrow.status, 0) << narrow.err.toStdString();
    const QImage tall(path(QStringLiteral("narrow.png")));
    EXPECT_EQ(tall.width(), 2 * pitchWidth);
    EXPECT_EQ(tall.height(), 3 * pitchHeight);
}

TEST_F(LibraryTool, SheetDrawsBitmapsAndSaysWhatItCannotDraw)
{
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                               .entry("RED", 0, pngBytes(Qt::red, QSize(40, 30)))
                                                               .entry("NOTE", 1, "wmf")
                                                               .build());
    QString why;
    const std::optional<QImage> sheet =
        lv::renderLibrarySheet(pics, lv::SheetLayout(), lv::NameEncoding::automatic(), &why);
    ASSERT_TRUE(sheet) << why.toStdString();
    // A point inside the first cell's picture area must show the red of the 40x30 bitmap.
    EXPECT_EQ(sheet->pixel(8 + 80, 8 + 60), QColor(Qt::red).rgb());
    // 176 is taken as one cell's width, so this is the same point in the second cell. There the
    // metafile entry is not drawn red.
    EXPECT_NE(sheet->pixel(176 + 8 + 80, 8 + 60), QColor(Qt::red).rgb());

    const QString empty = write(QStringLiteral("empty.slb"), SlideLibraryBuilder().build());
    // A library with no entries gives no sheet and says why.
    EXPECT_FALSE(lv::renderLibrarySheet(empty, lv::SheetLayout(), lv::NameEncoding::automatic(), &why));
    EXPECT_EQ(why, QStringLiteral("it holds no entries to draw"));
}

} // namespace
