// What lvview's window wires, driven without widgets: the library
// controller (reading, following the file on disk, changes on a worker and
// their signals), export and copy of the entry shown, PDF of the entry and
// the library's catalogue (read back with poppler's tools, as a reader sees
// them), and extraction.
#include "extraction.h"
#include "librarycontroller.h"
#include "pdfexport.h"
#include "pictureexport.h"
#include "viewerfixtures.h"

#include "librarybuilder.h"
#include "namedrows.h"
#include "namewords.h"
#include "qtprinters.h"
#include "testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace lvview;
using namespace viewertest;

namespace {

// Opens the file with the automatic name encoding and loads one row. EXPECT rather than ASSERT is
// used because gtest's ASSERT cannot sit in a function that returns a value, so a failed open is
// reported and load still runs.
EntryContent loadedEntry(const QString &path, int row)
{
    OpenedFile file;
    EXPECT_TRUE(file.open(path, lv::NameEncoding::automatic())) << file.message().toStdString();
    return file.load(row);
}

// Builds a bitmap entry with no file behind it. The fill gives the picture defined pixels, so
// copied and fitted pictures of it can be compared pixel for pixel.
EntryContent bitmapEntry(QSize size)
{
    EntryContent content;
    content.kind = EntryContent::Kind::Bitmap;
    content.bitmap = QImage(size, QImage::Format_RGB32);
    content.bitmap.fill(Qt::darkYellow);
    return content;
}

// ---------------------------------------------------------------------------
// The library controller

class ViewerLibraryController : public ScratchDirTest
{
protected:
    // Every controller test starts from threeSlideLibrary opened in the scratch directory. The
    // change rows below rely on its labels reading DOOR, WALL, WINDOW in that order. A failed open
    // stops the test here.
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        m_library = write(QStringLiteral("plan.slb"), threeSlideLibrary());
        ASSERT_TRUE(m_controller.open(m_library)) << m_controller.notice().toStdString();
    }

    // Holding the shared pointer keeps this one file object alive for the whole loop, so label()
    // and entryCount() are read from the same listing.
    QStringList labels() const
    {
        QStringList shown;
        const std::shared_ptr<const OpenedFile> file = m_controller.file();
        for (int row = 0; row < file->entryCount(); ++row)
            shown << file->label(row);
        return shown;
    }

    // The controller under test, already open on m_library once SetUp has run.
    LibraryController m_controller;
    QString m_library;
};

using Labels = QStringList;

// One library change. The name becomes the test's name through RowName. start launches the change,
// given the paths of two slide files written for it. what is the text changeStarted must carry,
// labels is the library's list once the change ends, and select is the rows the changed signal
// must name.
struct ChangeRow {
    const char *name;
    std::function<void(LibraryController &, const QString &porch, const QString &odd)> start;
    QString what;
    Labels labels;
    std::vector<int> select;
};
using lvtest::operator<<;

// Parametrised over kChangeRows, with the three-slide library from ViewerLibraryController.
class ViewerLibraryChanges : public ViewerLibraryController, public ::testing::WithParamInterface<ChangeRow>
{
};

// Each change runs on a worker, says it started, reads the file again when it
// ends and names the rows to select.
TEST_P(ViewerLibraryChanges, RunOnAWorkerAndNameTheRowsToSelect)
{
    // The porch file holds kWall's bytes, so the entry it adds is told apart only by the name
    // taken from the file, PORCH.
    const ChangeRow &row = GetParam();
    const QString porch = write(QStringLiteral("porch.sld"), kWall);
    // A file's name is the new entry's name as text: a leading "#", or a
    // backslash, is a character of it, never a position or an escape.
    const QString odd = write(QStringLiteral("#1 a\\b.sld"), kWindow);
    // The spies are made before start because changeStarted is checked straight after the call,
    // without waiting: it must already have been emitted by then.
    QSignalSpy started(&m_controller, &LibraryController::changeStarted);
    QSignalSpy changed(&m_controller, &LibraryController::changed);
    QSignalSpy reread(&m_controller, &LibraryController::reread);
    QSignalSpy finished(&m_controller, &LibraryController::changeFinished);
    row.start(m_controller, porch, odd);
    // Right after start the change is still running on the worker, so the controller reports
    // itself changing until changeFinished comes.
    EXPECT_TRUE(m_controller.isChanging());
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().at(0).toString(), row.what);
    // The wait runs the event loop, which lets the worker's finished signal reach the spy. Its
    // arguments are the success flag and a sentence.
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_TRUE(finished.first().at(0).toBool()) << finished.first().at(1).toString().toStdString();
    EXPECT_FALSE(m_controller.isChanging());
    ASSERT_EQ(changed.size(), 1);
    // The rows to select travel as a std::vector<int> inside the signal's QVariant.
    EXPECT_EQ(changed.first().at(0).value<std::vector<int>>(), row.select);
    // The controller's own change is not taken for a change made by another program, so no reread
    // signal comes.
    EXPECT_TRUE(reread.isEmpty());
    // Both the core's reading of the file on disk and the controller's list must show the new
    // order.
    EXPECT_EQ(coreLabels(m_library), row.labels);
    EXPECT_EQ(labels(), row.labels);
    EXPECT_EQ(m_controller.notice(), QString());
}

// A minimal SVG with one stroked circle, which the import rows and the drawing tests turn into a
// slide.
const QByteArray kVentDrawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 40\">"
                                "<circle cx=\"20\" cy=\"20\" r=\"15\" fill=\"none\" stroke=\"#ffffff\"/></svg>";
const QString kDoorName = QStringLiteral("DOOR"), kWallName = QStringLiteral("WALL"),
              kWindowName = QStringLiteral("WINDOW");
// Worked cases traced by the expectations. Position 2 puts PORCH second, at row 1, while position
// 0 appends and selects the added rows 3 and 4. Deleting {2, 0} leaves WALL at row 0. Deleting the
// last row selects the one before it. Renaming to "gate" stores GATE, since names are upper-cased.
// moveEntry(0, 1) and moveEntry(2, -1) both select row 1. Import names the entry VENT after the
// file's stem and appends it.
const ChangeRow kChangeRows[] = {
    {"AddAtAPosition", [](LibraryController &c, const QString &porch, const QString &) { c.addFiles({porch}, 2); },
     QStringLiteral("Adding"), {kDoorName, QStringLiteral("PORCH"), kWallName, kWindowName}, {1}},
    {"AddTwoAppendedNamesAsText",
     [](LibraryController &c, const QString &porch, const QString &odd) { c.addFiles({porch, odd}, 0); },
     QStringLiteral("Adding"), {kDoorName, kWallName, kWindowName, QStringLiteral("PORCH"), QStringLiteral("#1 A\\B")},
     {3, 4}},
    {"DeleteFirstAndLast", [](LibraryController &c, const QString &, const QString &) { c.deleteEntries({2, 0}); },
     QStringLiteral("Deleting"), {kWallName}, {0}},
    {"DeleteTheLastRowSelectsTheOneBefore",
     [](LibraryController &c, const QString &, const QString &) { c.deleteEntries({2}); }, QStringLiteral("Deleting"),
     {kDoorName, kWallName}, {1}},
    {"RenameByPosition", [](LibraryController &c, const QString &, const QString &) { c.renameEntry(1, QStringLiteral("gate")); },
     QStringLiteral("Renaming"), {kDoorName, QStringLiteral("GATE"), kWindowName}, {1}},
    {"MoveDown", [](LibraryController &c, const QString &, const QString &) { c.moveEntry(0, 1); },
     QStringLiteral("Moving"), {kWallName, kDoorName, kWindowName}, {1}},
    {"MoveUp", [](LibraryController &c, const QString &, const QString &) { c.moveEntry(2, -1); },
     QStringLiteral("Moving"), {kDoorName, kWindowName, kWallName}, {1}},
    {"ImportADrawingNamedAfterIt",
     [](LibraryController &c, const QString &porch, const QString &) {
         // The drawing is written beside porch, in the scratch directory.
         const QString drawing = QFileInfo(porch).dir().filePath(QStringLiteral("vent.svg"));
         writeTestFile(drawing, kVentDrawing);
         c.importDrawings({drawing});
     },
     QStringLiteral("Importing"), {kDoorName, kWallName, kWindowName, QStringLiteral("VENT")}, {3}},
};
// RowName turns each row's name field into the test's name.
INSTANTIATE_TEST_SUITE_P(Rows, ViewerLibraryChanges, ::testing::ValuesIn(kChangeRows), lvtest::RowName());

// Drawings that cannot be made are left out of an import and named; the
// rest go in.
TEST_F(ViewerLibraryController, AnImportLeavesOutAndNamesTheDrawingsThatCannotBeMade)
{
    // broken.svg comes first in the list, so the import must not stop at it: vent still goes in.
    const QString vent = write(QStringLiteral("vent.svg"), kVentDrawing);
    const QString broken = write(QStringLiteral("broken.svg"), "no drawing here");
    QSignalSpy finished(&m_controller, &LibraryController::changeFinished);
    m_controller.importDrawings({broken, vent});
    ASSERT_TRUE(finished.wait(kWait));
    // The change as a whole reports success even though one drawing was left out. The leaving out
    // is told only through notice().
    EXPECT_TRUE(finished.first().at(0).toBool());
    EXPECT_EQ(labels(), QStringList({kDoorName, kWallName, kWindowName, QStringLiteral("VENT")}));
    EXPECT_EQ(m_controller.notice(),
              QStringLiteral("%1: broken.svg: it is neither a DXF drawing nor an SVG document").arg(m_library));
}

// A drawing opens as the one slide it makes, whose bytes are what export and
// extraction take; what it does not draw is said.
TEST(ViewerOpenedFile, ADrawingOpensAsTheSlideItMakes)
{
    // A drawing file, not a library, is opened here, in its own temporary directory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vent.svg"));
    // An empty filter element is slipped into the drawing. It draws nothing, and the file's
    // message must count it.
    writeTestFile(path, QByteArray(kVentDrawing).replace("</svg>", "<filter id=\"f\"/></svg>"));
    OpenedFile file;
    ASSERT_TRUE(file.open(path, lv::NameEncoding::automatic())) << file.message().toStdString();
    EXPECT_EQ(file.kind(), FileKind::Drawing);
    EXPECT_EQ(file.entryCount(), 1);
    // A drawing's only label is its file name as given, not upper-cased as a library entry's name
    // is.
    EXPECT_EQ(file.label(0), QStringLiteral("vent.svg"));
    EXPECT_EQ(file.message(), QStringLiteral("1 filter element not drawn"));
    QByteArray bytes;
    QString why;
    // The bytes readBytes gives for row 0 must be exactly what a fresh import of the same file
    // with default options makes.
    ASSERT_TRUE(file.readBytes(0, &bytes, &why)) << why.toStdString();
    lv::ImportedSlide made;
    ASSERT_TRUE(takeResult(lv::importDrawingFile(path, lv::ImportOptions(), &why), &made)) << why.toStdString();
    EXPECT_EQ(bytes, made.slide);
    const EntryContent content = file.load(0);
    ASSERT_EQ(content.kind, EntryContent::Kind::Slide);
    // The loaded slide's data must equal the made bytes minus their first 31.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(content.slide->slide.data), content.slide->slide.dataLength),
              made.slide.mid(31));
}

// A change with nothing to do, or of a file that is no library, never starts.
TEST_F(ViewerLibraryController, ChangesWithNothingToDoArePassedOver)
{
    // The library's bytes are kept to prove that no refused call touched the file.
    const QByteArray before = readTestFile(m_library);
    QSignalSpy started(&m_controller, &LibraryController::changeStarted);
    // Moving the first row up, or the last one down, has nowhere to go.
    m_controller.moveEntry(0, -1);
    m_controller.moveEntry(2, 1);
    // Row -1 names no entry, and an empty delete list has nothing to delete.
    m_controller.renameEntry(-1, QStringLiteral("GATE"));
    m_controller.deleteEntries({});
    // From here the controller holds a single slide file, which is no library. Adding to it and
    // renaming in it must not start.
    ASSERT_TRUE(m_controller.open(write(QStringLiteral("door.sld"), kDoor)));
    m_controller.addFiles({write(QStringLiteral("porch.sld"), kWall)}, 0);
    m_controller.renameEntry(0, QStringLiteral("GATE"));
    // Not even a changeStarted is emitted: each of these calls is dropped before any worker runs.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(m_controller.isChanging());
    EXPECT_EQ(readTestFile(m_library), before);
}

// A refused change leaves the file as it was; the controller reads it again,
// keeps the rows where they stand and says why.
TEST_F(ViewerLibraryController, ARefusedChangeSaysWhyAndChangesNothing)
{
    // The first row renames DOOR to "wall", which is upper-cased to the name WALL already has. The
    // second row holds the lock itself.
    struct Row {
        const char *name;
        bool holdLock;      // another change holds the library, past the wait
        const char *reason; // a part of the core's sentence; empty: any
    } rows[] = {{"a name another entry has", false, ""}, {"a lock held past the wait", true, "another change"}};
    const QByteArray before = readTestFile(m_library);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The lock file sits beside the library, named after it with ".lock". It is declared
        // inside the loop, so when held it is let go as the object dies at the end of each pass.
        QLockFile lock(m_library + QStringLiteral(".lock"));
        if (row.holdLock) {
            ASSERT_TRUE(lock.tryLock(0));
            // With no wait allowed, the controller gives up on the held lock at once instead of
            // waiting.
            m_controller.setLockWait(std::chrono::milliseconds(0));
        }
        QSignalSpy changed(&m_controller, &LibraryController::changed);
        QSignalSpy reread(&m_controller, &LibraryController::reread);
        QSignalSpy finished(&m_controller, &LibraryController::changeFinished);
        m_controller.renameEntry(0, row.holdLock ? QStringLiteral("GATE") : QStringLiteral("wall"));
        ASSERT_TRUE(finished.wait(kWait));
        // The default wait is put back straight after the change, so later passes and checks run
        // with it.
        m_controller.setLockWait(lv::kDefaultLockWait);
        EXPECT_FALSE(finished.first().at(0).toBool());
        const QString sentence = finished.first().at(1).toString();
        EXPECT_FALSE(sentence.isEmpty());
        EXPECT_TRUE(sentence.contains(QLatin1String(row.reason))) << sentence.toStdString();
        // The notice is the library's path in native separators, a colon and the refusal sentence.
        EXPECT_EQ(m_controller.notice(), QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_library), sentence));
        // After a refusal the file is read again exactly once. No changed signal comes, so the
        // selection stays as it was.
        EXPECT_EQ(reread.size(), 1);
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_EQ(readTestFile(m_library), before);
    }
}

// Another change holds the library's lock: the controller says it waits,
// passes over other changes meanwhile, and goes through once the lock is let go.
TEST_F(ViewerLibraryController, AChangeWaitingForTheLockSaysSo)
{
    // The lock is held here with no wait set, so the controller keeps waiting for it rather than
    // giving up.
    QLockFile lock(m_library + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.tryLock(0));
    QSignalSpy started(&m_controller, &LibraryController::changeStarted);
    QSignalSpy waiting(&m_controller, &LibraryController::changeWaiting);
    QSignalSpy finished(&m_controller, &LibraryController::changeFinished);
    m_controller.renameEntry(0, QStringLiteral("GATE"));
    // changeWaiting is emitted while the rename waits for the lock.
    ASSERT_TRUE(waiting.wait(kWait));
    EXPECT_TRUE(m_controller.isChanging());
    // A second change, asked for while the first waits, is passed over rather than queued. The
    // check on the labels below shows that WALL stays second.
    m_controller.moveEntry(1, 1);
    EXPECT_EQ(started.size(), 1) << "a second change waits for none";
    EXPECT_TRUE(finished.isEmpty());
    // Letting the lock go lets the waiting rename reach the file.
    lock.unlock();
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_TRUE(finished.first().at(0).toBool()) << finished.first().at(1).toString().toStdString();
    EXPECT_EQ(labels(), QStringList({QStringLiteral("GATE"), kWallName, kWindowName}));
}

// Another program changes the library, or the names are read in another
// encoding: the file is read again, the rows kept where they stand.
TEST_F(ViewerLibraryController, ReadsTheFileAgainWhenItChangesOnDiskOrInEncoding)
{
    QSignalSpy reread(&m_controller, &LibraryController::reread);
    // The lvimages tool renames WALL in the library, as another program would, behind the
    // controller's back.
    const ToolResult run = runLvImages({QStringLiteral("rename"), m_library, QStringLiteral("WALL"), QStringLiteral("GATE")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Several rereads may come before GATE is shown, so the wait repeats until it is. A wait that
    // times out fails the test.
    while (!labels().contains(QStringLiteral("GATE")))
        ASSERT_TRUE(reread.wait(kWait));
    EXPECT_EQ(labels(), coreLabels(m_library));

    reread.clear();
    // An unknown encoding name is refused, and the encoding and the file are left as they were.
    EXPECT_FALSE(m_controller.setNameEncoding(QStringLiteral("klingon")));
    EXPECT_EQ(m_controller.nameEncodingName(), QStringLiteral("auto"));
    EXPECT_TRUE(reread.isEmpty());
    // The generation is a counter on the file object. It must differ once the names are read again
    // in big5.
    const quint64 generation = m_controller.file()->generation();
    EXPECT_TRUE(m_controller.setNameEncoding(QStringLiteral("big5")));
    EXPECT_EQ(m_controller.nameEncodingName(), QStringLiteral("big5"));
    EXPECT_EQ(reread.size(), 1);
    EXPECT_NE(m_controller.file()->generation(), generation);
}

// ---------------------------------------------------------------------------
// Export and copy

class ViewerExport : public ScratchDirTest
{
};

// The PNG is compared pixel for pixel with the core's picture at the same size. The SVG is
// compared byte for byte with renderSlideSvg's text.
TEST_F(ViewerExport, WritesASlideAsPngAndSvg)
{
    const EntryContent door = loadedEntry(write(QStringLiteral("door.sld"), kDoor), 0);
    QString why;
    const QSize size(320, 240);
    const QString png = path(QStringLiteral("door.png"));
    ASSERT_TRUE(exportPicture(door, Qt::white, png, size, &why)) << why.toStdString();
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), corePicture(kDoor, size, Qt::white));

    const QString svg = path(QStringLiteral("door.svg"));
    ASSERT_TRUE(exportPicture(door, Qt::white, svg, size, &why)) << why.toStdString();
    const std::unique_ptr<C_SLD> slide = slideFrom(kDoor);
    const std::optional<lv::SlideSvg> document = lv::renderSlideSvg(slide->slide, size, Qt::white, nullptr);
    ASSERT_TRUE(document);
    // Whole is required so that the comparison covers a slide drawn in full.
    ASSERT_EQ(document->drawing, lv::SlideDrawing::Whole);
    EXPECT_EQ(readTestFile(svg), document->svg);

    // A side left out follows the slide's proportions, as the tool's --size.
    const QString wide = path(QStringLiteral("wide.png"));
    // A zero height is derived from the width, so the file must come out at slideImageSize's
    // answer for 300 x 0.
    ASSERT_TRUE(exportPicture(door, Qt::white, wide, QSize(300, 0), &why)) << why.toStdString();
    EXPECT_EQ(QImage(wide).size(), lv::slideImageSize(slide->slide, QSize(300, 0)));

    // A size past the core's limit is refused with its sentence.
    QString limit;
    // The core's own sentence for the refused size is read first, so the export can be held to the
    // same words.
    ASSERT_FALSE(lv::pictureSizeAllowed(QSize(40000, 10), &limit));
    EXPECT_FALSE(exportPicture(door, Qt::white, path(QStringLiteral("huge.png")), QSize(40000, 10), &why));
    EXPECT_EQ(why, limit);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("huge.png"))));
}

TEST_F(ViewerExport, WritesABitmapAsAPictureOnly)
{
    // A 30 x 60 PNG is stored as the only entry of an image library, then loaded through
    // OpenedFile.
    const QByteArray png = pngBytes(Qt::yellow, QSize(30, 60));
    const EntryContent photo =
        loadedEntry(write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, png).build()), 0);
    QString why;
    const QString out = path(QStringLiteral("photo.png"));
    ASSERT_TRUE(exportPicture(photo, Qt::black, out, QSize(100, 100), &why)) << why.toStdString();
    QImage bitmap;
    ASSERT_TRUE(bitmap.loadFromData(png));
    // The picture is the PNG fitted into 100 x 100 over black, as fitBitmapImage makes it.
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), lv::fitBitmapImage(bitmap, QSize(100, 100), Qt::black, nullptr));
    // Asking for SVG of a bitmap is refused, with its sentence, and no file is made.
    EXPECT_FALSE(exportPicture(photo, Qt::black, path(QStringLiteral("photo.svg")), QSize(100, 100), &why));
    EXPECT_EQ(why, QStringLiteral("only a slide is exported as SVG; a bitmap is exported as a picture"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("photo.svg"))));
}

// One entry whose proposed size is checked. The slide's bytes, when present, are written to a file
// and loaded; otherwise a bitmap of bitmapSize is built in memory.
struct ProposedRow {
    const char *name;
    QByteArray slide; // empty: a bitmap of bitmapSize
    QSize bitmapSize;
};

class ViewerProposedSize : public ViewerExport, public ::testing::WithParamInterface<ProposedRow>
{
};

// Export proposes, and copy puts on the clipboard, the entry at its own size
// with the longer side held to kMaxProposedSide, in the entry's proportions.
TEST_P(ViewerProposedSize, IsTheOwnSizeWithTheLongerSideCapped)
{
    // The rows cover small entries, and entries whose longer side is far past the cap, each way
    // up.
    const ProposedRow &row = GetParam();
    const bool slide = !row.slide.isEmpty();
    const EntryContent content =
        slide ? loadedEntry(write(QStringLiteral("shown.sld"), row.slide), 0) : bitmapEntry(row.bitmapSize);
    const QSize natural = naturalPictureSize(content);
    const QSize proposed = proposedPictureSize(content);
    // The longer side is the natural one, or kMaxProposedSide when the natural one is bigger.
    EXPECT_EQ(qMax(proposed.width(), proposed.height()),
              qMin(kMaxProposedSide, qMax(natural.width(), natural.height())));
    // Even the 1000 x 65535 slide must be proposed at a size the core allows.
    EXPECT_TRUE(lv::pictureSizeAllowed(proposed, nullptr));
    const QImage copied = copiedPicture(content, Qt::black);
    if (slide) {
        // The core's proportions for the longer side.
        const QSize longer = proposed.width() >= proposed.height() ? QSize(proposed.width(), 0) : QSize(0, proposed.height());
        EXPECT_EQ(proposed, lv::slideImageSize(content.slide->slide, longer));
        EXPECT_EQ(copied, corePicture(row.slide, proposed, Qt::black));
    } else {
        // A bitmap is scaled by one factor on both sides. Each side may be off by up to a pixel
        // from rounding. For 5000 x 100 capped to a longer side L, the height is about 100 × L /
        // 5000.
        const double scale = double(qMax(proposed.width(), proposed.height())) / qMax(natural.width(), natural.height());
        EXPECT_NEAR(proposed.width(), natural.width() * scale, 1.0);
        EXPECT_NEAR(proposed.height(), natural.height() * scale, 1.0);
        // The copied bitmap is the one fitted into the proposed size over the given background.
        EXPECT_EQ(copied, lv::fitBitmapImage(content.bitmap, proposed, Qt::black, nullptr));
    }
}

// The slide rows build their pictures with SlideBuilder, each with a single vector drawn corner to
// corner.
const ProposedRow kProposedRows[] = {
    {"SlideAtItsOwnSize", kWall, {}},
    // One dot to one pixel, 1000 x 65535 dots is past the picture limit.
    {"TallSlidePastThePictureLimit", SlideBuilder(1000, 65535).colour(2).vector(0, 0, 1000, 65535).end().build(), {}},
    {"WideSlide", SlideBuilder(20000, 900).colour(3).vector(0, 0, 20000, 900).end().build(), {}},
    {"BitmapAtItsOwnSize", {}, QSize(30, 60)},
    {"WideBitmap", {}, QSize(5000, 100)},
    {"TallBitmap", {}, QSize(90, 6000)},
};
INSTANTIATE_TEST_SUITE_P(Rows, ViewerProposedSize, ::testing::ValuesIn(kProposedRows), lvtest::RowName());

// A metafile, or an empty EntryContent, has no drawn picture: its proposed size is empty and its
// copy is a null image.
TEST(ViewerCopy, NothingIsCopiedOfAnEntryThatIsNotDrawn)
{
    EntryContent metafile;
    metafile.kind = EntryContent::Kind::Metafile;
    EXPECT_TRUE(proposedPictureSize(metafile).isEmpty());
    EXPECT_TRUE(copiedPicture(metafile, Qt::black).isNull());
    EXPECT_TRUE(copiedPicture(EntryContent(), Qt::black).isNull());
}

// ---------------------------------------------------------------------------
// PDF

// What a reader of PDF makes of a document, through poppler's tools.
struct PdfReading {
    // pages stays 0 when pdfinfo's output has no Pages line.
    int pages = 0;
    QSizeF pageSize; // the first page's, in points
    QString title;
    QString text;
    QList<QSize> images; // the pictures in it, in pixels
    int markedPixels = 0; // pixels of the first page, seen at 72 dpi, that are not white
    QString complaints;   // what the tools said on standard error
};

// Runs one poppler tool and waits up to kWait. A missing tool, a crash or a non-zero exit is a
// non-fatal failure, so reading goes on with whatever came out. Standard error is gathered into
// complaints, so that tests can require the tools to say nothing, and standard output is returned
// as UTF-8.
QString runPoppler(const QString &tool, const QStringList &args, PdfReading *reading)
{
    QProcess process;
    process.start(tool, args);
    const bool ran = process.waitForFinished(kWait) && process.exitStatus() == QProcess::NormalExit;
    EXPECT_TRUE(ran && process.exitCode() == 0)
        << tool.toStdString() << " (poppler-utils) failed: " << process.errorString().toStdString();
    reading->complaints += QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Collects pdfinfo's page count, size and title, pdftotext's text, pdfimages' list, and a 72 dpi
// raster of the first page.
PdfReading readPdf(const QString &pdf)
{
    PdfReading reading;
    const QString info =
        runPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf}, &reading);
    // The multiline option lets ^ and $ match at each line of pdfinfo's report.
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages: +(\\d+)$"),
                                                             QRegularExpression::MultilineOption).match(info);
    reading.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^Page size: +([\\d.]+) x ([\\d.]+) pts"),
                                                            QRegularExpression::MultilineOption).match(info);
    // With no size line, pageSize stays invalid and sameSize then fails.
    if (size.hasMatch())
        reading.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("^Title: +(.*)$"),
                                                             QRegularExpression::MultilineOption).match(info);
    // With no Title line, captured returns a null string, which compares equal to an empty title.
    reading.title = title.captured(1);
    // The "-" argument makes pdftotext write the text to standard output instead of a file.
    reading.text = runPoppler(QStringLiteral("pdftotext"),
                              {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}, &reading);
    // pdfimages -list: two header lines, then "page num type width height ...".
    const QStringList images = runPoppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &reading)
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    for (const QString &line : images) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // Fields 3 and 4 are width and height. Shorter lines are skipped.
        if (fields.size() > 4)
            reading.images << QSize(fields[3].toInt(), fields[4].toInt());
    }
    const QString page = pdf + QStringLiteral(".page");
    // At 72 dpi one pixel stands for one point. -singlefile renders only the first page, into page
    // + ".png".
    runPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                                            QStringLiteral("-png"), pdf, page}, &reading);
    const QImage seen(page + QStringLiteral(".png"));
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            reading.markedPixels += seen.pixel(x, y) != qRgb(255, 255, 255);
    // The raster is removed, so the scratch directory holds only what the export wrote.
    QFile::remove(page + QStringLiteral(".png"));
    return reading;
}

// A4 in points, either way up.
const QSizeF kA4Portrait(595.28, 841.89);
const QSizeF kA4Landscape(841.89, 595.28);

// Sizes within one point each way match, which absorbs pdfinfo's rounding to two decimals.
bool sameSize(QSizeF seen, QSizeF wanted)
{
    return std::abs(seen.width() - wanted.width()) < 1 && std::abs(seen.height() - wanted.height()) < 1;
}

// The codec for the name used by NameWords for a language, which decodes the encoded words back to
// text.
QTextCodec *codecOf(NameWords::Language language)
{
    return QTextCodec::codecForName(NameWords::codecName(language));
}

// One entry exported as PDF. encoding is a name given to NameEncoding::fromName, row picks the
// entry, and page is the expected page size in points.
struct PdfEntryRow {
    const char *name;
    QString file;      // written with bytes
    QByteArray bytes;
    const char *encoding;
    int row;
    QString title;     // the entry's name as the list shows it
    QString proposed;  // the file name Export as PDF proposes; empty: the core's for the entry, with .pdf
    QSizeF page;
    QSize bitmap;      // empty for a slide
};

class ViewerPdfExport : public ScratchDirTest, public ::testing::WithParamInterface<PdfEntryRow>
{
};

// One page of A4 turned to the picture's shape, titled with the entry's
// name; a slide in vectors, a bitmap whole; and nothing a reader stumbles on.
TEST_P(ViewerPdfExport, WritesTheEntryOnAPageOfA4)
{
    const PdfEntryRow &row = GetParam();
    OpenedFile file;
    QString why;
    // The row's encoding name must be known to the core, or the test stops with the core's reason.
    const std::optional<lv::NameEncoding> encoding =
        lv::NameEncoding::fromName(QString::fromLatin1(row.encoding), &why);
    ASSERT_TRUE(encoding) << why.toStdString();
    ASSERT_TRUE(file.open(write(row.file, row.bytes), *encoding)) << file.message().toStdString();
    const EntryContent content = file.load(row.row);
    ASSERT_TRUE(exportsAsPdf(content));
    const QString proposed = proposedEntryPdfPath(file, row.row);
    // A name beyond ASCII is the core's to write in the locale's encoding.
    QString ownName = row.proposed;
    // For the GBK-named entry the expected file name is not spelt out; it is built from the core's
    // stem for that entry, plus ".pdf".
    if (ownName.isEmpty())
        ownName = lv::libraryEntryFileStem(file.listing(), file.listing().entries.at(size_t(row.row)))
            + QStringLiteral(".pdf");
    // The proposal lies in the scratch directory, beside the opened file.
    EXPECT_EQ(proposed, path(ownName));

    ASSERT_TRUE(exportEntryPdf(file, row.row, content, proposed, &why)) << why.toStdString();
    const PdfReading reading = readPdf(proposed);
    // Every poppler tool must run silent on stderr: no warning about the document's structure.
    EXPECT_EQ(reading.complaints, QString());
    EXPECT_EQ(reading.pages, 1);
    EXPECT_TRUE(sameSize(reading.pageSize, row.page)) << reading.pageSize.width() << " x " << reading.pageSize.height();
    EXPECT_EQ(reading.title, row.title);
    EXPECT_EQ(reading.text.trimmed(), QString()) << "a picture's page holds no text";
    // A slide adds no raster image. A bitmap adds exactly one, at its own pixel size, not
    // resampled.
    EXPECT_EQ(reading.images, row.bitmap.isEmpty() ? QList<QSize>() : QList<QSize>({row.bitmap}));
    // At least one pixel of the first page is not white.
    EXPECT_GT(reading.markedPixels, 0) << "the page is blank";
}

const QString kTallWindowName = QString::fromUtf8("窗户");
// Traced cases: DOOR, a wide slide, turns A4 landscape. window.sld, square, stays portrait and is
// titled by its file name. Entry 1 of the GBK library is named in GBK bytes; read with "gbk", its
// title is the Chinese name. A 90 x 40 bitmap is wide, so landscape.
const PdfEntryRow kPdfEntryRows[] = {
    {"WideSlideOfALibraryIsLandscape", QStringLiteral("plan.slb"), threeSlideLibrary(), "auto", 0,
     QStringLiteral("DOOR"), QStringLiteral("DOOR.pdf"), kA4Landscape, {}},
    {"SquareSlideFileIsPortraitNamedAfterTheFile", QStringLiteral("window.sld"), kWindow, "auto", 0,
     QStringLiteral("window.sld"), QStringLiteral("window.pdf"), kA4Portrait, {}},
    {"TallBitmapNamedInGbk", QStringLiteral("pics.ilb"),
     ImageLibraryBuilder()
         .entry("DOOR", 2, kDoor)
         .entry(QTextCodec::codecForName("GBK")->fromUnicode(kTallWindowName), 0, pngBytes(Qt::yellow, QSize(30, 60)))
         .build(),
     "gbk", 1, kTallWindowName, QString(), kA4Portrait, QSize(30, 60)},
    {"WideBitmapIsLandscape", QStringLiteral("pics.ilb"),
     ImageLibraryBuilder().entry("PHOTO", 0, pngBytes(Qt::blue, QSize(90, 40))).build(), "auto", 0,
     QStringLiteral("PHOTO"), QStringLiteral("PHOTO.pdf"), kA4Landscape, QSize(90, 40)},
};
INSTANTIATE_TEST_SUITE_P(Rows, ViewerPdfExport, ::testing::ValuesIn(kPdfEntryRows), lvtest::RowName());

class ViewerPdf : public ScratchDirTest
{
};

// Nothing is written over the file open, however its path is spelt, nor for
// an entry that has no page; each refusal leaves the file as it was.
TEST_F(ViewerPdf, RefusesTheFileOpenAndEntriesWithoutAPage)
{
    // The library is reached three ways: its own path, a symbolic link named link.pdf, and a
    // spelling through x/.. that leads back to it.
    const QString plan = write(QStringLiteral("plan.slb"), threeSlideLibrary());
    const QString link = path(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(plan, link));
    const QByteArray before = readTestFile(plan);
    OpenedFile file;
    ASSERT_TRUE(file.open(plan, lv::NameEncoding::automatic()));
    const EntryContent door = file.load(0);
    EntryContent metafile;
    metafile.kind = EntryContent::Kind::Metafile;
    const EntryContent nothing;
    const QString overTheFile = QStringLiteral("it is the file open; nothing is written over it");
    const QString noPage = QStringLiteral("only a slide or a bitmap is exported as PDF");
    struct Row {
        const char *name;
        // The content is held by reference. door, metafile and nothing are declared above the
        // array, so they outlive it.
        const EntryContent &content;
        QString path;
        QString sentence;
    } rows[] = {
        {"the library itself", door, plan, overTheFile},
        {"a link to it", door, link, overTheFile},
        {"the same path spelt otherwise", door, path(QStringLiteral("./x/../plan.slb")), overTheFile},
        {"a metafile", metafile, path(QStringLiteral("note.pdf")), noPage},
        {"nothing", nothing, path(QStringLiteral("none.pdf")), noPage},
    };
    // x is made so that x/.. passes through a real directory and the spelling leads back to
    // plan.slb.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("x")));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString why;
        // Row 0 is passed each time, but the content given decides: a metafile or an empty entry
        // has no page.
        EXPECT_FALSE(exportEntryPdf(file, 0, row.content, row.path, &why));
        EXPECT_EQ(why, row.sentence);
        EXPECT_EQ(readTestFile(plan), before);
    }
    // A refusal for want of a page must not leave an empty PDF behind.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("note.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.pdf"))));

    // The catalogue neither, written or printed to a file.
    QString why;
    // The catalogue refusal is prefixed with the path it was given, here the link, not the
    // library.
    EXPECT_FALSE(writeCataloguePdf(file, link, {}, &why));
    EXPECT_EQ(why, QStringLiteral("%1: %2").arg(link, overTheFile));
    {
        // The writer is opened on the library's own path. Its scope closes before the file is read
        // again, so anything it wrote would show in the bytes.
        QPdfWriter printer(plan);
        EXPECT_FALSE(printCatalogue(file, printer, plan, {}, &why));
        EXPECT_EQ(why, QStringLiteral("%1: %2").arg(plan, overTheFile));
    }
    EXPECT_EQ(readTestFile(plan), before);
}

// Only a library with entries has a catalogue to print.
TEST_F(ViewerPdf, OnlyALibraryWithEntriesHasACatalogue)
{
    struct Row {
        const char *name;
        QString file;
        QByteArray bytes;
        bool catalogue;
    } rows[] = {
        {"a slide file", QStringLiteral("door.sld"), kDoor, false},
        {"an empty slide library", QStringLiteral("empty.slb"), SlideLibraryBuilder().build(), false},
        {"a slide library", QStringLiteral("plan.slb"), threeSlideLibrary(), true},
        {"an image library", QStringLiteral("pics.ilb"),
         ImageLibraryBuilder().entry("NOTE", 1, placeableMetafile()).build(), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OpenedFile file;
        ASSERT_TRUE(file.open(write(row.file, row.bytes), lv::NameEncoding::automatic()))
            << file.message().toStdString();
        EXPECT_EQ(hasCatalogue(file), row.catalogue);
    }
}

// 26 entries make two pages of 4 x 6, A4 upright, every entry named under its
// picture in the encoding the list reads the names in, Chinese included.
TEST_F(ViewerPdf, TheCatalogueNamesEveryEntryInTheEncodingChosen)
{
    using NameWords::Language;
    // 24 ASCII names and two Traditional Chinese ones make 26 entries. At 4 x 6, that is 24 on the
    // first page and 2 on the second.
    ImageLibraryBuilder builder;
    for (const QByteArray &name : NameWords::asciiNames(24))
        builder.entry(name, 2, kWall);
    const QList<QByteArray> chinese = NameWords::encodedWords(Language::TraditionalChinese, 2);
    builder.entry(chinese[0], 2, kDoor).entry(chinese[1], 0, pngBytes(Qt::red, QSize(20, 10)));
    const QString library = write(QStringLiteral("symbols.ilb"), builder.build());
    LibraryController controller;
    // The encoding is set before open, so the list reads the names in big5 from the start.
    ASSERT_TRUE(controller.setNameEncoding(QStringLiteral("big5")));
    ASSERT_TRUE(controller.open(library)) << controller.notice().toStdString();
    const OpenedFile &file = *controller.file();
    ASSERT_EQ(file.entryCount(), 26);
    ASSERT_TRUE(hasCatalogue(file));
    // The proposed catalogue is the library's stem plus ".pdf", in its directory.
    EXPECT_EQ(proposedCataloguePath(file), path(QStringLiteral("symbols.pdf")));

    std::vector<std::pair<int, int>> progress;
    QString why;
    // The progress callback is called once per page, with the pages done and the pages in all: (1,
    // 2) and then (2, 2).
    const std::optional<int> pages = writeCataloguePdf(
        file, proposedCataloguePath(file), [&](int done, int all) { progress.emplace_back(done, all); }, &why);
    ASSERT_TRUE(pages) << why.toStdString();
    EXPECT_EQ(*pages, 2);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    const PdfReading reading = readPdf(proposedCataloguePath(file));
    EXPECT_EQ(reading.complaints, QString());
    EXPECT_EQ(reading.pages, 2);
    EXPECT_TRUE(sameSize(reading.pageSize, kA4Portrait))
        << reading.pageSize.width() << " x " << reading.pageSize.height();
    // Every label, as the list shows it, must be found in the PDF's text.
    for (int row = 0; row < file.entryCount(); ++row)
        EXPECT_TRUE(reading.text.contains(file.label(row))) << file.label(row).toStdString() << " in\n"
                                                            << reading.text.toStdString();
    // The raw Chinese names are decoded with the language's codec, so the text must hold them as
    // the big5 reading gives them.
    for (const QByteArray &name : chinese)
        EXPECT_TRUE(reading.text.contains(codecOf(Language::TraditionalChinese)->toUnicode(name)));

    // Printed, the same catalogue goes onto the device as its dialog left it.
    const QString printed = path(QStringLiteral("printed.pdf"));
    {
        // An A3 device stands in for what a print dialog leaves. Its scope ends before the file is
        // read, so the document is complete.
        QPdfWriter printer(printed);
        printer.setPageSize(QPageSize(QPageSize::A3));
        ASSERT_TRUE(printCatalogue(file, printer, printed, {}, &why)) << why.toStdString();
    }
    const PdfReading print = readPdf(printed);
    EXPECT_EQ(print.complaints, QString());
    EXPECT_EQ(print.pages, 2);
    const QSizeF a3(841.89, 1190.55);
    // A3 in points: the catalogue keeps the device's page size rather than A4.
    EXPECT_TRUE(sameSize(print.pageSize, a3)) << print.pageSize.width() << " x " << print.pageSize.height();
    EXPECT_TRUE(print.text.contains(codecOf(Language::TraditionalChinese)->toUnicode(chinese[1])));
}

// What the core refuses names the library; what cannot be written, the PDF.
TEST_F(ViewerPdf, ACatalogueThatFailsNamesTheFileAtFault)
{
    const QString plan = write(QStringLiteral("plan.slb"), threeSlideLibrary());
    OpenedFile file;
    ASSERT_TRUE(file.open(plan, lv::NameEncoding::automatic()));
    QString why;
    // The missing directory makes the PDF unwritable. The sentence names the PDF's path, followed
    // by the system's reason.
    const QString nowhere = path(QStringLiteral("missing/plan.pdf"));
    EXPECT_FALSE(writeCataloguePdf(file, nowhere, {}, &why));
    EXPECT_TRUE(why.startsWith(nowhere + QStringLiteral(": it cannot be written: "))) << why.toStdString();

    // The library no longer holds entries once it was listed.
    writeTestFile(plan, SlideLibraryBuilder().build());
    const QString pdf = path(QStringLiteral("plan.pdf"));
    EXPECT_FALSE(writeCataloguePdf(file, pdf, {}, &why));
    EXPECT_EQ(why, QStringLiteral("%1: it holds no entries to draw").arg(plan));
    EXPECT_FALSE(QFile::exists(pdf));
}

// ---------------------------------------------------------------------------
// Extraction

class ViewerExtraction : public ScratchDirTest
{
};

// Every entry is checked before anything is written: one whose data runs past
// the end of the file stops the extraction with its sentence, and no file or
// directory is made.
TEST_F(ViewerExtraction, AnEntryThatCannotBeReadStopsItBeforeAnythingIsWritten)
{
    // CUT claims 100000 bytes of data, far past the end of the library's bytes, while DOOR is
    // whole.
    const QByteArray bytes = ImageLibraryBuilder().entry("DOOR", 2, kDoor).entryClaiming("CUT", 2, 100000, kWall).build();
    OpenedFile file;
    ASSERT_TRUE(file.open(write(QStringLiteral("icons.ilb"), bytes), lv::NameEncoding::automatic()));
    // No output directory exists, so nothing is there to replace and the question must never be
    // asked.
    const auto neverAsked = [](const QStringList &) {
        ADD_FAILURE() << "nothing is there to replace";
        return true;
    };
    QStringList written;
    QString why;
    const QString out = path(QStringLiteral("out"));
    EXPECT_FALSE(extractEntries(file, {0, 1}, out, neverAsked, &written, &why));
    QString cut;
    // The core's check of entry 1 against the file's size gives the sentence the extraction must
    // stop with.
    EXPECT_FALSE(lv::checkLibraryEntry(file.listing().entries.at(1), bytes.size(), &cut));
    EXPECT_EQ(why, cut);
    EXPECT_TRUE(written.isEmpty());
    // Though DOOR alone could be written, neither its file nor the output directory is made.
    EXPECT_FALSE(QFileInfo::exists(out));

    // The same OpenedFile is reopened on a lone slide file, which has no entries to extract.
    ASSERT_TRUE(file.open(write(QStringLiteral("door.sld"), kDoor), lv::NameEncoding::automatic()));
    EXPECT_FALSE(extractEntries(file, {0}, out, neverAsked, &written, &why));
    EXPECT_EQ(why, QStringLiteral("only a library's entries are extracted"));
    EXPECT_FALSE(QFileInfo::exists(out));
}

} // namespace
