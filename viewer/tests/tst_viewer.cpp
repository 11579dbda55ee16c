// lvview driven as a person would, headless: files of each kind opened, the
// keyboard, zoom, what the view draws against the core's own picture,
// thumbnails, copying, dropping, extraction, changes of a library from the
// keys and menus, encodings of names, remembered settings and the command
// line. What the window wires has tests of its own, without widgets.
#include "mainwindow.h"
#include "viewersettings.h"
#include "viewerfixtures.h"

#include "librarybuilder.h"
#include "namedrows.h"
#include "namewords.h"
#include "slidebuilder.h"
#include "qtprinters.h"
#include "testhelpers.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lvview;
using namespace viewertest;

namespace {

// Each test starts from cleared settings and a fresh window shown at 1000 x 700; the window's
// dialogs are replaced so that questions are recorded in m_questions and answered from m_answer
// and m_typed.
class Viewer : public ScratchDirTest
{
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        // Cleared first, so that background, encoding and recent files in the new window are the
        // defaults rather than what an earlier test left.
        QSettings().clear();
        m_window = makeWindow();
    }

    std::unique_ptr<MainWindow> makeWindow()
    {
        auto window = std::make_unique<MainWindow>();
        // Every question asked through either hook is recorded, so tests can count the questions
        // and read their wording.
        window->confirm = [this](const QString &question) {
            m_questions << question;
            return m_answer;
        };
        window->askText = [this](const QString &question, const QString &) -> std::optional<QString> {
            m_questions << question;
            return m_typed;
        };
        window->resize(1000, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        // EXPECT rather than ASSERT, because gtest's fatal assertions only return from functions
        // that return void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // The labels come from the filter model, so they are the rows shown after filtering, in the
    // order shown.
    QStringList labels() const
    {
        QStringList shown;
        const QAbstractItemModel *model = m_window->filterModel();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        return shown;
    }

    // Starts a change and waits for its end; its verdict.
    bool change(const std::function<void()> &start)
    {
        // The spy exists before the change starts, so a finish signalled during start() is still
        // caught; a finish already seen is not waited for, and a timeout counts as a failed
        // change.
        QSignalSpy finished(m_window->library(), &LibraryController::changeFinished);
        start();
        if (finished.isEmpty() && !finished.wait(kWait))
            return false;
        return finished.first().at(0).toBool();
    }

    void press(int key)
    {
        // Keys go to the entry list, the widget that keeps the keyboard while the slide view takes
        // no focus.
        QTest::keyClick(m_window->entryList(), Qt::Key(key));
    }

    std::unique_ptr<MainWindow> m_window;
    QStringList m_questions;
    bool m_answer = true;
    std::optional<QString> m_typed; // what the user types when asked
};

// Writes the three-slide library at path and hands the path back for opening.
QString slideLibrary(const Viewer &, const QString &path)
{
    writeTestFile(path, threeSlideLibrary());
    return path;
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(Viewer, OpensEachKindOfFileAndListsItsEntries)
{
    const QString slide = write(QStringLiteral("door.sld"), kDoor);
    const QString plan = write(QStringLiteral("plan.slb"), threeSlideLibrary());
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                                .entry("PHOTO", 0, pngBytes(Qt::red, QSize(40, 30)))
                                                                .entry("NOTE", 1, placeableMetafile())
                                                                .entry("Door", 2, kDoor)
                                                                .build());
    using Kind = EntryContent::Kind;
    struct Row {
        const char *name;
        QString path;
        FileKind kind;
        QStringList labels;
        std::vector<Kind> contents;
    } rows[] = {
        {"slide file", slide, FileKind::Slide, {QStringLiteral("door.sld")}, {Kind::Slide}},
        {"slide library", plan, FileKind::SlideLibrary,
         {QStringLiteral("DOOR"), QStringLiteral("WALL"), QStringLiteral("WINDOW")}, {Kind::Slide, Kind::Slide, Kind::Slide}},
        {"image library", pics, FileKind::ImageLibrary,
         {QStringLiteral("PHOTO"), QStringLiteral("NOTE"), QStringLiteral("Door")}, {Kind::Bitmap, Kind::Metafile, Kind::Slide}},
    };
    // The same window opens each file in turn; each row checks the kind, the labels, that there is
    // no notice, and the content loaded for every row as it is selected.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_window->openFile(row.path));
        EXPECT_EQ(m_window->openedFile().kind(), row.kind);
        EXPECT_EQ(labels(), row.labels);
        EXPECT_EQ(m_window->notice(), QString());
        for (int i = 0; i < int(row.contents.size()); ++i) {
            m_window->selectRow(i);
            EXPECT_EQ(m_window->slideView()->content().kind, row.contents[size_t(i)]) << "row " << i;
        }
    }
    // The panel tells a bitmap's pixel size and stored format, and a slide's header.
    m_window->selectRow(0);
    const QString bitmapInfo = m_window->infoPanel()->toPlainText();
    EXPECT_TRUE(bitmapInfo.contains(QStringLiteral("picture: 40 x 30 pixels"))) << bitmapInfo.toStdString();
    EXPECT_TRUE(bitmapInfo.contains(QStringLiteral("format: png"))) << bitmapInfo.toStdString();
    m_window->selectRow(2);
    const QString slideInfo = m_window->infoPanel()->toPlainText();
    for (const char *line : {"dimensions: 400 x 300 (highX x highY)", "byte order: little-endian", "level: ",
                             "aspect: ", "  vector: 2", "  end: 1"})
        EXPECT_TRUE(slideInfo.contains(QLatin1String(line))) << line << " in\n" << slideInfo.toStdString();
}

TEST_F(Viewer, ShowsTheEntryTypedAfterTheFileAsTheToolTakesIt)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    struct Row {
        const char *typed;
        int row; // -1: none, the core's sentence shown
    } rows[] = {{"#2", 1}, {"wall", 1}, {"=WALL", 1}, {"WINDOW", 2}, {"=wall", -1}, {"ROOF", -1}, {"#9", -1}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        const QString typed = QString::fromLatin1(row.typed);
        const bool shown = m_window->openFile(plan, typed);
        EXPECT_EQ(shown, row.row >= 0);
        if (row.row >= 0) {
            EXPECT_EQ(m_window->currentRow(), row.row);
            continue;
        }
        // For each refusal the expected sentence is rebuilt from the core's own listing and
        // selector, so the test follows the core's wording rather than a copy of it.
        lv::LibraryListing listing;
        QString why;
        ASSERT_TRUE(takeResult(lv::readLibraryListingFile(plan, lv::NameEncoding::automatic(), &why), &listing));
        const std::optional<lv::EntrySelector> selector = lv::parseEntrySelector(typed, listing.names, &why);
        ASSERT_TRUE(selector);
        EXPECT_TRUE(m_window->notice().contains(lv::noSuchEntry(listing, *selector))) << m_window->notice().toStdString();
        // A refused entry still leaves the library open and listed.
        EXPECT_EQ(labels().size(), 3) << "the library is still shown";
    }
}

TEST_F(Viewer, FilesThatCannotBeShownOpenToTheCoresSentence)
{
    const QString text = write(QStringLiteral("notes.txt"), "just some text, no slide");
    const QString empty = write(QStringLiteral("empty.sld"), QByteArray());
    const QString cutDirectory = write(QStringLiteral("cut.ilb"), ImageLibraryBuilder()
                                                                       .entry("ONE", 2, kDoor)
                                                                       .entry("TWO", 2, kWall)
                                                                       .cutDirectoryAt(30)
                                                                       .build());
    // Each expected sentence is taken from the core's check of the same file, so the notice must
    // carry the core's reason word for word.
    QString notSlide, notEmpty, notListed;
    ASSERT_FALSE(lv::checkSlideFile(text, &notSlide));
    ASSERT_FALSE(lv::checkSlideFile(empty, &notEmpty));
    lv::LibraryListing listing;
    ASSERT_FALSE(takeResult(lv::readLibraryListingFile(cutDirectory, lv::NameEncoding::automatic(), &notListed), &listing));
    struct Row {
        const char *name;
        QString path;
        QString sentence;
    } rows[] = {
        {"a text file", text, notSlide},
        {"an empty file", empty, notEmpty},
        {"a directory cut short", cutDirectory, notListed},
        {"a missing file", path(QStringLiteral("missing.slb")), QStringLiteral("it cannot be opened: ")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.sentence.isEmpty());
        EXPECT_FALSE(m_window->openFile(row.path));
        EXPECT_TRUE(m_window->notice().contains(row.sentence))
            << m_window->notice().toStdString() << "\nexpected: " << row.sentence.toStdString();
        EXPECT_EQ(labels(), QStringList());
        EXPECT_EQ(m_window->slideView()->content().kind, EntryContent::Kind::None);
        // A view left with no content must still paint.
        m_window->slideView()->grab(); // drawing an empty view is fine
    }
}

TEST_F(Viewer, ADamagedLibraryShowsWhatItCanWithTheMessage)
{
    // The second entry's block would run past the end of the file.
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                                .entry("DOOR", 2, kDoor)
                                                                .entryClaiming("LOST", 2, 100000, kWall.left(20))
                                                                .build());
    lv::LibraryListing listing;
    QString why;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(pics, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    QString cut;
    // The second entry claims 100000 bytes with only 20 behind it, so the core's check refuses it,
    // and that sentence is what the notice and the info panel must show.
    ASSERT_FALSE(lv::checkLibraryEntry(listing.entries[1], listing.fileSize, &cut));

    EXPECT_TRUE(m_window->openFile(pics));
    EXPECT_EQ(labels(), QStringList({QStringLiteral("DOOR"), QStringLiteral("LOST")}));
    EXPECT_TRUE(m_window->notice().contains(cut)) << m_window->notice().toStdString();
    // The damage of the second entry does not stop the first, which is whole, from being shown.
    EXPECT_EQ(m_window->slideView()->content().kind, EntryContent::Kind::Slide) << "the whole entry is shown";
    m_window->selectRow(1);
    EXPECT_EQ(m_window->slideView()->content().kind, EntryContent::Kind::Failed);
    EXPECT_TRUE(m_window->infoPanel()->toPlainText().contains(cut));
    m_window->slideView()->grab();

    // A slide library whose directory points past the end of the file.
    const QString pointing = write(QStringLiteral("pointing.slb"),
                                   SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).position(1, 99999).build());
    // With the second entry's position set to 99999, both entries' spans reach past the end of the
    // file.
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(pointing, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    // The first entry runs up to where the second would begin, past the end
    // too: both are cut short, and the notice names the first.
    ASSERT_FALSE(lv::checkLibraryEntry(listing.entries[0], listing.fileSize, &cut));
    EXPECT_TRUE(m_window->openFile(pointing));
    EXPECT_EQ(labels(), QStringList({QStringLiteral("DOOR"), QStringLiteral("WALL")}));
    // The notice counts the entries cut short and quotes the core's reason for the first.
    EXPECT_TRUE(m_window->notice().contains(QStringLiteral("2 entries are cut short; the first: ") + cut))
        << m_window->notice().toStdString();
    for (int row = 0; row < 2; ++row) {
        m_window->selectRow(row);
        EXPECT_EQ(m_window->slideView()->content().kind, EntryContent::Kind::Failed) << "row " << row;
        m_window->slideView()->grab();
    }

    // A slide cut short is drawn up to the cut, and says so.
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder().slide("CUT", kCutSlide).build());
    EXPECT_TRUE(m_window->openFile(plan));
    EXPECT_EQ(m_window->slideView()->content().kind, EntryContent::Kind::Slide);
    EXPECT_TRUE(m_window->notice().contains(QStringLiteral("CUT SHORT"))) << m_window->notice().toStdString();
    EXPECT_TRUE(m_window->infoPanel()->toPlainText().startsWith(QStringLiteral("CUT SHORT")));
    EXPECT_FALSE(m_window->slideView()->grab().isNull());
}

// ---------------------------------------------------------------------------
// The keyboard and the view

TEST_F(Viewer, ArrowsPagesHomeAndEndMoveThroughEntries)
{
    // Forty entries give End and PageDown room to move further than one step.
    SlideLibraryBuilder builder;
    const QList<QByteArray> names = NameWords::asciiNames(40);
    for (const QByteArray &name : names)
        builder.slide(name, kDoor);
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("many.slb"), builder.build())));
    m_window->entryList()->setFocus();
    ASSERT_EQ(m_window->currentRow(), 0);
    const auto shownName = [this] {
        // The info panel's first line names the entry shown.
        return m_window->infoPanel()->toPlainText().section(QLatin1Char('\n'), 0, 0);
    };
    press(Qt::Key_Right);
    EXPECT_EQ(m_window->currentRow(), 1);
    EXPECT_EQ(shownName(), QStringLiteral("name: %1").arg(QString::fromLatin1(names[1])));
    press(Qt::Key_Left);
    EXPECT_EQ(m_window->currentRow(), 0);
    press(Qt::Key_End);
    EXPECT_EQ(m_window->currentRow(), 39);
    EXPECT_EQ(shownName(), QStringLiteral("name: %1").arg(QString::fromLatin1(names[39])));
    press(Qt::Key_Home);
    EXPECT_EQ(m_window->currentRow(), 0);
    press(Qt::Key_Down);
    // The list lays entries out in columns, so Down lands on a row that depends on their number;
    // only that it moved forward is checked.
    const int rowBelow = m_window->currentRow();
    EXPECT_GT(rowBelow, 0);
    press(Qt::Key_Up);
    EXPECT_EQ(m_window->currentRow(), 0);
    press(Qt::Key_PageDown);
    // A page down moves at least as far as one row down.
    EXPECT_GE(m_window->currentRow(), rowBelow);
    press(Qt::Key_PageUp);
    EXPECT_EQ(m_window->currentRow(), 0);
}

TEST_F(Viewer, ZoomKeysZoomAndFit)
{
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("door.sld"), kDoor)));
    SlideView *view = m_window->slideView();
    ASSERT_TRUE(view->isFitted());
    const double fitted = view->scale();
    press(Qt::Key_Plus);
    EXPECT_FALSE(view->isFitted());
    // The exact product holds because one step stays within the bounds of largestScale and
    // smallestScale.
    EXPECT_DOUBLE_EQ(view->scale(), fitted * 1.25);
    press(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view->scale(), fitted);
    press(Qt::Key_1);
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
    // At 1:1 the size shown is the natural size, since an unfitted view multiplies the natural
    // size by the scale.
    EXPECT_EQ(view->displayedSize(), view->naturalSize());
    press(Qt::Key_0);
    EXPECT_TRUE(view->isFitted());
    EXPECT_DOUBLE_EQ(view->scale(), fitted);

    // Zoomed past the view, it draws the part in view through the core at
    // the size shown.
    press(Qt::Key_1);
    // From 1:1, four steps give 1.25^4, about 2.44, so the picture outgrows the view's height.
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Plus);
    ASSERT_GT(view->displayedSize().height(), view->height());
    view->grab();
    // The part is the visible rectangle in the picture's own coordinates, the same rectangle the
    // view hands the core.
    const QRect part = view->renderedRect().translated(-view->pictureOrigin());
    EXPECT_EQ(view->renderedRect(), view->rect() & QRect(view->pictureOrigin(), view->displayedSize()));
    const std::unique_ptr<C_SLD> slide = slideFrom(kDoor);
    const std::optional<lv::SlidePicture> expected =
        lv::renderSlideImagePart(slide->slide, view->displayedSize(), part, Qt::black, nullptr);
    ASSERT_TRUE(expected);
    // Whole means the core drew the part in full, so comparing pixels is a fair test.
    ASSERT_EQ(expected->drawing, lv::SlideDrawing::Whole);
    EXPECT_EQ(view->renderedPicture(), expected->image);

    // However far one zooms in, the whole picture stays within what the core
    // draws parts of, and what is drawn within the view.
    for (int i = 0; i < 80; ++i)
        press(Qt::Key_Plus);
    const QSize zoomed = view->displayedSize();
    EXPECT_LE(qMax(zoomed.width(), zoomed.height()), lv::kMaxPartedPictureSide);
    EXPECT_GT(zoomed.width(), view->width());
    view->grab();
    EXPECT_FALSE(view->renderedPicture().isNull());
    EXPECT_TRUE(view->rect().contains(view->renderedRect()));
    // Only the visible part is drawn, never the whole zoomed picture.
    EXPECT_EQ(view->renderedPicture().size(), view->renderedRect().size());
}

TEST_F(Viewer, TheWheelZoomsAboutThePointUnderTheCursor)
{
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("door.sld"), kDoor)));
    SlideView *view = m_window->slideView();
    press(Qt::Key_1);
    // A point of the picture off its centre; zoomed four times the picture
    // is larger than the view both ways, so nothing centres it again.
    const QPointF anchor = QPointF(view->pictureOrigin()) + QPointF(130, 70);
    const QPoint before = view->pictureOrigin();
    const double scale = view->scale();
    QWheelEvent wheel(anchor, view->mapToGlobal(anchor.toPoint()), QPoint(), QPoint(0, 120 * 6), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    ASSERT_DOUBLE_EQ(view->scale(), scale * std::pow(1.25, 6));
    ASSERT_GT(view->displayedSize().height(), view->height());
    // The picture's point under the anchor stays under it (to a pixel).
    const QPointF pointBefore = (anchor - QPointF(before)) / scale;
    const QPointF pointAfter = (anchor - QPointF(view->pictureOrigin())) / view->scale();
    EXPECT_NEAR(pointBefore.x(), pointAfter.x(), 1.0);
    EXPECT_NEAR(pointBefore.y(), pointAfter.y(), 1.0);
}

// One slide on one background, named for the test instance it makes.
struct DrawRow {
    const char *name;
    const QByteArray *slide;
    Background background;
};
using lvtest::operator<<;

class ViewPicture : public Viewer, public ::testing::WithParamInterface<DrawRow>
{
};

// At fit the view shows the core's picture of the slide at the size shown,
// pixel for pixel, on the background chosen.
TEST_P(ViewPicture, IsTheCoresPictureAtFit)
{
    const DrawRow &row = GetParam();
    m_window->setBackground(row.background);
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("shown.sld"), *row.slide)));
    SlideView *view = m_window->slideView();
    // The grab is converted to the format the core's picture is compared in, so only the pixels
    // can differ.
    const QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize shown = view->displayedSize();
    // Fitted, the picture touches both edges along at least one axis.
    EXPECT_TRUE(shown.width() == view->width() || shown.height() == view->height()) << "the picture fills one side";
    EXPECT_EQ(view->renderedRect(), QRect(view->pictureOrigin(), shown)) << "all of it is in view";
    const QImage expected = corePicture(*row.slide, shown, backgroundColour(row.background));
    EXPECT_EQ(view->renderedPicture(), expected);
    // A transparent background shows the checkerboard on screen, so the screen is not compared for
    // it; the rendered picture still is.
    if (row.background != Background::Transparent) {
        EXPECT_EQ(grabbed.copy(view->renderedRect()), expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

// A slide taller than it is wide, so that one row of the table fits to the widget's height rather
// than its width.
const QByteArray kPortrait = SlideBuilder(200, 500).colour(4).vector(0, 0, 200, 500).fill(3, 0).word(0xfd00).word(0).word(0)
                                 .word(0xfd00).word(200).word(0).word(0xfd00).word(100).word(250).fill(0, 0).end().build();
const DrawRow kDrawRows[] = {
    {"LandscapeOnBlack", &kDoor, Background::Black},
    {"LandscapeOnWhite", &kWall, Background::White},
    {"SquareBigEndian", &kWindow, Background::Black},
    {"PortraitOnWhite", &kPortrait, Background::White},
    {"Transparent", &kDoor, Background::Transparent},
};
// Each instance takes the name of its row.
INSTANTIATE_TEST_SUITE_P(Rows, ViewPicture, ::testing::ValuesIn(kDrawRows), lvtest::RowName());

TEST_F(Viewer, ABitmapIsShownAsTheCoreFitsIt)
{
    const QByteArray png = pngBytes(Qt::blue, QSize(50, 20));
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, png).build())));
    SlideView *view = m_window->slideView();
    view->grab();
    QImage bitmap;
    ASSERT_TRUE(bitmap.loadFromData(png));
    // The settings were cleared, so the background is black, the default the expected picture is
    // drawn on.
    EXPECT_EQ(view->renderedPicture(), lv::fitBitmapImage(bitmap, view->displayedSize(), Qt::black, nullptr));
}

// ---------------------------------------------------------------------------
// Thumbnails

TEST_F(Viewer, ThumbnailsArriveAndAreTheCoresPictures)
{
    const QByteArray png = pngBytes(Qt::darkCyan, QSize(64, 32));
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                                           .entry("DOOR", 2, kDoor)
                                                                           .entry("PHOTO", 0, png)
                                                                           .entry("WINDOW", 2, kWindow)
                                                                           .entry("NOTE", 1, placeableMetafile())
                                                                           .build())));
    EntryModel *model = m_window->entryModel();
    QSignalSpy ready(model, &EntryModel::thumbnailReady);
    // Asking every row for its picture starts all the drawings; the loop below waits a signal at a
    // time until each row's picture is cached.
    for (int row = 0; row < model->rowCount(); ++row)
        model->data(model->index(row), Qt::DecorationRole);
    const auto allDrawn = [model] {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->cachedThumbnail(row).isNull())
                return false;
        return true;
    };
    while (!allDrawn())
        ASSERT_TRUE(ready.wait(kWait));
    const QSize size = model->thumbnailSize();
    QImage bitmap;
    ASSERT_TRUE(bitmap.loadFromData(png));
    EXPECT_EQ(model->cachedThumbnail(0), corePicture(kDoor, size, Qt::black));
    EXPECT_EQ(model->cachedThumbnail(1), lv::fitBitmapImage(bitmap, size, Qt::black, nullptr));
    EXPECT_EQ(model->cachedThumbnail(2), corePicture(kWindow, size, Qt::black));
    // A metafile is not drawn, so only the placeholder's size is checked.
    EXPECT_EQ(model->cachedThumbnail(3).size(), size) << "a metafile gets a placeholder of the same size";
}

TEST_F(Viewer, ALargeLibraryAsksOnlyForTheThumbnailsInView)
{
    SlideLibraryBuilder builder;
    for (const QByteArray &name : NameWords::asciiNames(350))
        builder.slide(name, kWall);
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("big.slb"), builder.build())));
    EXPECT_EQ(labels().size(), 350);
    EntryModel *model = m_window->entryModel();
    QSignalSpy ready(model, &EntryModel::thumbnailReady);
    m_window->entryList()->doItemsLayout();
    // Only a paint of the viewport asks for pictures, so only rows in view, and a few the layout
    // measures, are drawn.
    m_window->entryList()->viewport()->grab(); // paints the rows in view, which asks for their pictures
    ASSERT_TRUE(ready.wait(kWait));
    // Every drawing already started is finished and delivered before the cached pictures are
    // counted.
    model->waitForWorkers();
    QCoreApplication::processEvents();
    int drawn = 0;
    QString rows;
    for (int row = 0; row < model->rowCount(); ++row)
        if (!model->cachedThumbnail(row).isNull()) {
            ++drawn;
            rows += QStringLiteral(" %1").arg(row);
        }
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 350) << "rows out of view are not drawn; drawn: " << drawn;
    EXPECT_FALSE(model->cachedThumbnail(0).isNull());
    // The list asks for the rows it paints (and its layout for the size of
    // its last one): the middle of the library is never drawn.
    EXPECT_TRUE(model->cachedThumbnail(175).isNull()) << rows.toStdString();
    EXPECT_LT(drawn, 100) << rows.toStdString();
}

TEST_F(Viewer, ANewWindowShowsTwoColumnsOfThumbnails)
{
    ASSERT_TRUE(m_window->openFile(slideLibrary(*this, path(QStringLiteral("plan.slb")))));
    m_window->entryList()->doItemsLayout();
    const QAbstractItemModel *model = m_window->filterModel();
    const QRect first = m_window->entryList()->visualRect(model->index(0, 0));
    const QRect second = m_window->entryList()->visualRect(model->index(1, 0));
    // Rows side by side at the same height show two columns in a new window's list.
    EXPECT_EQ(second.top(), first.top()) << "the second entry stands beside the first, not under it";
    EXPECT_GT(second.left(), first.left());
    EXPECT_TRUE(m_window->entryList()->viewport()->rect().contains(second));
}

TEST_F(Viewer, PicturesOfAFileThatChangedAreDropped)
{
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder().slide("A", kDoor).build());
    ASSERT_TRUE(m_window->openFile(plan));
    EntryModel *model = m_window->entryModel();
    // A drawing of the door is under way for row 0 when the file changes.
    model->data(model->index(0), Qt::DecorationRole); // a picture of the door on its way
    // The file changes under the viewer, which reads it again before the
    // picture of its old content can arrive.
    writeTestFile(plan, SlideLibraryBuilder().slide("A", kWindow).build());
    ASSERT_TRUE(m_window->openFile(plan));
    // Whatever arrives, of the old picture or of a new one the list asked
    // for as it painted, only the new content's picture is kept.
    const QImage window = corePicture(kWindow, model->thumbnailSize(), Qt::black);
    QSignalSpy ready(model, &EntryModel::thumbnailReady);
    model->data(model->index(0), Qt::DecorationRole);
    while (model->cachedThumbnail(0).isNull())
        ASSERT_TRUE(ready.wait(kWait));
    // Checked again after every drawing has ended and been delivered, so a late picture of the old
    // content cannot have replaced the new one.
    EXPECT_EQ(model->cachedThumbnail(0), window);
    model->waitForWorkers();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->cachedThumbnail(0), window);
}

// ---------------------------------------------------------------------------
// Copy, drop and extraction

TEST_F(Viewer, CopiesTheShownPictureAtItsOwnSize)
{
    ASSERT_TRUE(m_window->openFile(write(QStringLiteral("wall.sld"), kWall)));
    m_window->copyShown();
    const std::unique_ptr<C_SLD> slide = slideFrom(kWall);
    const QSize size = lv::slideImageSize(slide->slide, 400);
    // The clipboard image is converted before comparison so that only pixels count; the background
    // is the black of cleared settings.
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              corePicture(kWall, size, Qt::black));
}

TEST_F(Viewer, OpensAFileDroppedOnIt)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(plan)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    // The drag must be accepted on entering, as a real drag needs, before the drop is sent.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    EXPECT_EQ(m_window->openedFile().path(), plan);
    EXPECT_EQ(labels(), QStringList({QStringLiteral("DOOR"), QStringLiteral("WALL"), QStringLiteral("WINDOW")}));
}

TEST_F(Viewer, ExtractsSelectedEntriesByteForByteNamedAsTheToolNamesThem)
{
    // "door" and "DOOR" differ only in case and "A/B" holds a slash, so the names given to the
    // files are compared with those lvimages extract gives the same library.
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder()
                                                                .slide("door", kDoor)
                                                                .slide("A/B", kWall)
                                                                .slide("DOOR", kWindow)
                                                                .build());
    ASSERT_TRUE(m_window->openFile(plan));
    m_window->entryList()->selectAll();
    QStringList written;
    QString why;
    const QString mine = path(QStringLiteral("mine"));
    ASSERT_TRUE(m_window->extractSelected(mine, &written, &why)) << why.toStdString();
    EXPECT_EQ(written.size(), 3);

    const QString theirs = path(QStringLiteral("theirs"));
    const ToolResult run = runLvImages({QStringLiteral("extract"), plan, QStringLiteral("-o"), theirs});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList files = QDir(theirs).entryList(QDir::Files, QDir::Name);
    // The same file names, then the same bytes in each file.
    EXPECT_EQ(QDir(mine).entryList(QDir::Files, QDir::Name), files);
    for (const QString &file : files)
        EXPECT_EQ(readTestFile(QDir(mine).filePath(file)), readTestFile(QDir(theirs).filePath(file))) << file.toStdString();

    // Files already there are replaced only when the user says so.
    const QString first = QDir(mine).filePath(files.first());
    writeTestFile(first, "mine");
    m_answer = false;
    EXPECT_FALSE(m_window->extractSelected(mine, &written, &why));
    EXPECT_EQ(readTestFile(first), QByteArray("mine"));
    ASSERT_EQ(m_questions.size(), 1);
    // One question for all three files, not one per file.
    EXPECT_TRUE(m_questions.first().startsWith(QStringLiteral("3 file(s) in "))) << m_questions.first().toStdString();
    m_answer = true;
    ASSERT_TRUE(m_window->extractSelected(mine, &written, &why)) << why.toStdString();
    EXPECT_EQ(readTestFile(first), readTestFile(QDir(theirs).filePath(files.first())));
}

// The File menu offers the entry shown as PDF when it is drawn, and the
// catalogue when a library with entries is open.
TEST_F(Viewer, TheFileMenuOffersPdfOfWhatIsOpen)
{
    // The File menu is the menu bar's first action.
    QMenu *fileMenu = m_window->menuBar()->actions().first()->menu();
    ASSERT_NE(fileMenu, nullptr);
    const auto action = [&](const QString &text) -> QAction * {
        for (QAction *candidate : fileMenu->actions())
            if (candidate->text() == text)
                return candidate;
        // A missing action is reported here and gives null, so the assertion below stops the test.
        ADD_FAILURE() << "no " << text.toStdString() << " in the File menu";
        return nullptr;
    };
    QAction *exportPdf = action(QStringLiteral("Export as P&DF..."));
    QAction *catalogue = action(QStringLiteral("&Print Catalogue..."));
    ASSERT_TRUE(exportPdf && catalogue);
    const QString slide = write(QStringLiteral("door.sld"), kDoor);
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                                .entry("NOTE", 1, placeableMetafile())
                                                                .entry("PHOTO", 0, pngBytes(Qt::red, QSize(40, 30)))
                                                                .build());
    struct Row {
        const char *name;
        QString path; // empty: nothing open
        int row;
        bool exportable;
        bool printable;
    } rows[] = {
        {"nothing open", QString(), -1, false, false},
        {"a slide file", slide, 0, true, false},
        {"a slide library", plan, 1, true, true},
        {"a metafile of an image library", pics, 0, false, true},
        {"a bitmap of an image library", pics, 1, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.path.isEmpty()) {
            ASSERT_TRUE(m_window->openFile(row.path));
            m_window->selectRow(row.row);
        }
        EXPECT_EQ(exportPdf->isEnabled(), row.exportable);
        EXPECT_EQ(catalogue->isEnabled(), row.printable);
    }
}

// ---------------------------------------------------------------------------
// Changes

struct EditRow {
    const char *name;
    const char *file;
    QByteArray library;
    QByteArray added; // what is added
    QString renamedTo;
    QString storedAs; // the label the core stores the new name as
};

class Edits : public Viewer, public ::testing::WithParamInterface<EditRow>
{
};

TEST_P(Edits, GoThroughTheCoreAndTheListFollows)
{
    const EditRow &row = GetParam();
    const QString library = write(QString::fromLatin1(row.file), row.library);
    const QString added = write(QStringLiteral("porch.data"), row.added);
    ASSERT_TRUE(m_window->openFile(library));
    const QStringList original = labels();

    // Added at position 2, and selected there.
    ASSERT_TRUE(change([&] { m_window->library()->addFiles({added}, 2); }));
    EXPECT_EQ(labels(), coreLabels(library));
    EXPECT_EQ(labels().size(), original.size() + 1);
    EXPECT_EQ(m_window->currentRow(), 1);
    EXPECT_EQ(labels().at(1).toUpper(), QStringLiteral("PORCH"));

    // Renamed with F2.
    m_typed = row.renamedTo;
    // F2 asks once for the new name, which m_typed supplies.
    ASSERT_TRUE(change([&] { press(Qt::Key_F2); }));
    EXPECT_EQ(m_questions.size(), 1);
    m_questions.clear();
    EXPECT_EQ(labels(), coreLabels(library));
    // The slide library stores "gate" as "GATE"; the image library keeps "Gate" as typed.
    EXPECT_EQ(labels().at(1), row.storedAs);
    EXPECT_EQ(m_window->currentRow(), 1);

    // Moved down a place.
    ASSERT_TRUE(change([&] { QTest::keyClick(m_window->entryList(), Qt::Key_Down, Qt::ControlModifier); }));
    EXPECT_EQ(labels(), coreLabels(library));
    EXPECT_EQ(labels().at(2), row.storedAs);
    EXPECT_EQ(m_window->currentRow(), 2);

    // Deleting asks first; declined, nothing changes.
    const QByteArray before = readTestFile(library);
    m_answer = false;
    press(Qt::Key_Delete);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().contains(row.storedAs)) << m_questions.first().toStdString();
    EXPECT_FALSE(m_window->library()->isChanging());
    EXPECT_EQ(readTestFile(library), before);

    // Accepted, the entry goes and the row after it is selected.
    m_answer = true;
    ASSERT_TRUE(change([&] { press(Qt::Key_Delete); }));
    EXPECT_EQ(labels(), coreLabels(library));
    // With the added entry gone the list is back to its original labels, and row 2 is now the
    // entry that followed it.
    EXPECT_EQ(labels(), original);
    EXPECT_EQ(m_window->currentRow(), 2);
}

TEST_F(Viewer, DeletesTheSelectedEntriesInOneChange)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    ASSERT_TRUE(m_window->openFile(plan));
    QItemSelectionModel *selection = m_window->entryList()->selectionModel();
    const QAbstractItemModel *model = m_window->filterModel();
    selection->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect);
    selection->select(model->index(2, 0), QItemSelectionModel::Select);
    // Rows 0 and 2 are both selected, so a single question covers both, and only WALL is left.
    ASSERT_TRUE(change([&] { press(Qt::Key_Delete); }));
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().contains(QStringLiteral("2 entries"))) << m_questions.first().toStdString();
    EXPECT_EQ(coreLabels(plan), QStringList({QStringLiteral("WALL")}));
    EXPECT_EQ(labels(), coreLabels(plan));
}

const EditRow kEditRows[] = {
    {"SlideLibrary", "plan.slb",
     threeSlideLibrary(), kWall,
     QStringLiteral("gate"), QStringLiteral("GATE")},
    {"ImageLibrary", "pics.ilb",
     ImageLibraryBuilder().entry("DOOR", 2, kDoor).entry("PHOTO", 0, pngBytes(Qt::red, QSize(8, 8))).entry("WINDOW", 2, kWindow).build(),
     pngBytes(Qt::green, QSize(6, 6)), QStringLiteral("Gate"), QStringLiteral("Gate")},
};
INSTANTIATE_TEST_SUITE_P(Rows, Edits, ::testing::ValuesIn(kEditRows), lvtest::RowName());

// A file's name is the new entry's name as text: a leading "#" or "=", or a
// backslash, is a character of it, never a position, exact match or escape.
TEST_F(Viewer, AddsAFileUnderItsNameAsText)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    ASSERT_TRUE(m_window->openFile(plan));
    // The file's name is "#1 a\b.sld"; the library stores it upper case and without the ending.
    const QString odd = write(QStringLiteral("#1 a\\b.sld"), kWall);
    ASSERT_TRUE(change([&] { m_window->library()->addFiles({odd}, 0); }));
    EXPECT_EQ(labels(), coreLabels(plan));
    EXPECT_EQ(labels().last(), QStringLiteral("#1 A\\B"));
    // Added at position 0, the entry comes last of four and is selected at row 3.
    EXPECT_EQ(m_window->currentRow(), 3);
}

TEST_F(Viewer, ARefusedChangeShowsTheCoresSentenceAndChangesNothing)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    ASSERT_TRUE(m_window->openFile(plan));
    const QByteArray before = readTestFile(plan);
    QSignalSpy finished(m_window->library(), &LibraryController::changeFinished);
    // Row 0, DOOR, is renamed to a name the library already has, which the core refuses; the
    // sentence is the signal's second argument.
    m_typed = QStringLiteral("wall");
    press(Qt::Key_F2);
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_FALSE(finished.first().at(0).toBool());
    const QString sentence = finished.first().at(1).toString();
    EXPECT_FALSE(sentence.isEmpty());
    EXPECT_TRUE(m_window->notice().contains(sentence)) << m_window->notice().toStdString();
    EXPECT_EQ(readTestFile(plan), before);
    EXPECT_EQ(labels(), coreLabels(plan));
}

// Another change holds the library's lock: the window says it is busy and
// stays usable, and the change goes through once the lock is let go.
TEST_F(Viewer, ABusyLibraryLeavesTheWindowUsable)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    ASSERT_TRUE(m_window->openFile(plan));
    QLockFile lock(plan + QStringLiteral(".lock"));
    // A wait of 0 takes the lock at once or fails, so the test holds it before the change starts.
    ASSERT_TRUE(lock.tryLock(0));
    QSignalSpy finished(m_window->library(), &LibraryController::changeFinished);
    QSignalSpy message(m_window->statusBar(), &QStatusBar::messageChanged);
    m_typed = QStringLiteral("GATE");
    press(Qt::Key_F2);
    EXPECT_TRUE(m_window->library()->isChanging());
    // Messages are waited for one at a time until the status bar shows that the change is waiting
    // for the lock.
    while (!m_window->statusBar()->currentMessage().startsWith(QStringLiteral("Busy:")))
        ASSERT_TRUE(message.wait(kWait));
    // The interface thread goes on: the list still moves while the change waits.
    EXPECT_TRUE(finished.isEmpty());
    m_window->selectRow(2);
    EXPECT_EQ(m_window->currentRow(), 2);
    // Let go, the waiting change goes through and renames DOOR, the row selected when F2 was
    // pressed.
    lock.unlock();
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_TRUE(finished.first().at(0).toBool()) << finished.first().at(1).toString().toStdString();
    EXPECT_EQ(coreLabels(plan), QStringList({QStringLiteral("GATE"), QStringLiteral("WALL"), QStringLiteral("WINDOW")}));
    EXPECT_EQ(labels(), coreLabels(plan));
}

// Another program changes the library: the window reads it again.
TEST_F(Viewer, FollowsAChangeMadeByAnotherProgram)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    ASSERT_TRUE(m_window->openFile(plan));
    m_window->selectRow(1);
    QSignalSpy reset(m_window->entryModel(), &QAbstractItemModel::modelReset);
    // The rename is made by lvimages in its own process, outside the window.
    const ToolResult run = runLvImages({QStringLiteral("rename"), plan, QStringLiteral("WALL"), QStringLiteral("GATE")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    while (!labels().contains(QStringLiteral("GATE")))
        ASSERT_TRUE(reset.wait(kWait));
    EXPECT_EQ(labels(), coreLabels(plan));
    EXPECT_EQ(m_window->currentRow(), 1) << "the selection stays where it was";
}

// ---------------------------------------------------------------------------
// Names

TEST_F(Viewer, NamesFollowTheEncodingChosen)
{
    QTextCodec *big5 = QTextCodec::codecForName("Big5");
    QTextCodec *sjis = QTextCodec::codecForName("Shift_JIS");
    QTextCodec *latin = QTextCodec::codecForName("windows-1252");
    const QString door = QString::fromUtf8("門窗"), wall = QString::fromUtf8("牆壁");
    const QString gate = QString::fromUtf8("扉");
    const QString chinese = write(QStringLiteral("big5.ilb"), ImageLibraryBuilder()
                                                                   .entry(big5->fromUnicode(door), 2, kDoor)
                                                                   .entry(big5->fromUnicode(wall), 2, kWall)
                                                                   .build());
    const QString japanese = write(QStringLiteral("sjis.ilb"),
                                   ImageLibraryBuilder().entry(sjis->fromUnicode(gate) + "1", 2, kDoor).build());
    // The encoding is set before opening, so the listing is read in Big5 from the start.
    m_window->setNameEncoding(QStringLiteral("big5"));
    ASSERT_TRUE(m_window->openFile(chinese));
    EXPECT_EQ(labels(), QStringList({door, wall}));
    m_window->setNameEncoding(QStringLiteral("windows-1252"));
    const lv::NameCodec latinNames(latin);
    // Switching the encoding decodes the same bytes again: under windows-1252 the labels are what
    // NameCodec makes of them, not the Chinese names.
    EXPECT_EQ(labels(), QStringList({latinNames.label(big5->fromUnicode(door)), latinNames.label(big5->fromUnicode(wall))}));
    EXPECT_NE(labels().first(), door);
    m_window->setNameEncoding(QStringLiteral("shift_jis"));
    ASSERT_TRUE(m_window->openFile(japanese));
    // The "1" appended to the bytes survives decoding as ASCII.
    EXPECT_EQ(labels(), QStringList({gate + QStringLiteral("1")}));
    // The filter matches the decoded label.
    m_window->setNameEncoding(QStringLiteral("big5"));
    ASSERT_TRUE(m_window->openFile(chinese));
    m_window->setFilterText(QString::fromUtf8("壁"));
    EXPECT_EQ(labels(), QStringList({wall}));
    // The one row shown is the wall, and the current row is its row in the library, 1, not its
    // place among the rows shown.
    EXPECT_EQ(m_window->currentRow(), 1);
}

TEST_F(Viewer, TheFilterTakesPatternsAndPartsOfNames)
{
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder()
                                                                .slide("DOOR", kDoor)
                                                                .slide("DOOR2", kWall)
                                                                .slide("WALL", kWall)
                                                                .slide("WINDOW", kWindow)
                                                                .build());
    ASSERT_TRUE(m_window->openFile(plan));
    struct Row {
        const char *typed;
        QStringList shown;
    } rows[] = {
        {"w*", {QStringLiteral("WALL"), QStringLiteral("WINDOW")}},
        {"door?", {QStringLiteral("DOOR2")}},
        {"oo", {QStringLiteral("DOOR"), QStringLiteral("DOOR2")}},
        {"ind", {QStringLiteral("WINDOW")}},
        {"roof", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.typed);
        // Ctrl+A then Backspace clears what the previous row typed.
        QTest::keyClick(m_window->filterEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window->filterEdit(), Qt::Key_Backspace);
        QTest::keyClicks(m_window->filterEdit(), QString::fromLatin1(row.typed));
        EXPECT_EQ(labels(), row.shown);
    }
    // Escape clears it.
    QTest::keyClick(m_window->filterEdit(), Qt::Key_Escape);
    EXPECT_EQ(m_window->filterEdit()->text(), QString());
    EXPECT_EQ(labels(), QStringList({QStringLiteral("DOOR"), QStringLiteral("DOOR2"), QStringLiteral("WALL"),
                                     QStringLiteral("WINDOW")}));
}

// ---------------------------------------------------------------------------
// Settings and the command line

TEST_F(Viewer, RemembersBackgroundEncodingRecentFilesAndLayout)
{
    const QString plan = slideLibrary(*this, path(QStringLiteral("plan.slb")));
    m_window->setBackground(Background::White);
    m_window->setNameEncoding(QStringLiteral("gbk"));
    ASSERT_TRUE(m_window->openFile(plan));
    m_window->resize(812, 611);
    // Closing stores the window's geometry and splitter; the window is destroyed before the new
    // one reads the settings.
    m_window->close();
    m_window.reset();

    m_window = makeWindow();
    EXPECT_EQ(m_window->slideView()->background(), Background::White);
    EXPECT_EQ(m_window->nameEncodingName(), QStringLiteral("gbk"));
    ASSERT_FALSE(m_window->recentFiles().isEmpty());
    EXPECT_EQ(m_window->recentFiles().first(), QFileInfo(plan).absoluteFilePath());
    EXPECT_FALSE(QSettings().value(QStringLiteral("window/geometry")).toByteArray().isEmpty());
    EXPECT_FALSE(QSettings().value(QStringLiteral("window/splitter")).toByteArray().isEmpty());
}

// The settings alone, without a window.
TEST(ViewerSettings, RecentFilesAreAbsoluteNewestFirstOnceAndAtMostTen)
{
    QSettings().clear();
    lvview::ViewerSettings settings;
    QStringList expected;
    // Twelve names, more than the list keeps: after each call the list is the newest first, cut to
    // kMaxRecentFiles.
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("plan%1.slb").arg(i);
        expected.prepend(QDir::current().absoluteFilePath(name));
        EXPECT_EQ(settings.rememberRecent(name), expected.mid(0, lvview::ViewerSettings::kMaxRecentFiles));
    }
    // A name already remembered moves to the front instead of appearing twice, and the length
    // stays at the maximum.
    const QString again = QDir::current().absoluteFilePath(QStringLiteral("plan5.slb"));
    const QStringList recent = settings.rememberRecent(QStringLiteral("plan5.slb"));
    EXPECT_EQ(recent.first(), again);
    EXPECT_EQ(recent.count(again), 1);
    EXPECT_EQ(recent.size(), lvview::ViewerSettings::kMaxRecentFiles);
    EXPECT_EQ(settings.recentFiles(), recent);
    QSettings().clear();
}

TEST(ViewerSettings, AStoredValueNoLongerKnownFallsBackToTheDefault)
{
    QSettings().clear();
    lvview::ViewerSettings settings;
    EXPECT_EQ(settings.nameEncoding(), QStringLiteral("auto"));
    EXPECT_EQ(settings.background(), Background::Black);
    settings.setNameEncoding(QStringLiteral("big5"));
    settings.setBackground(Background::Transparent);
    EXPECT_EQ(settings.nameEncoding(), QStringLiteral("big5"));
    EXPECT_EQ(settings.background(), Background::Transparent);
    // An encoding the program does not know is not kept; the setting reads back as "auto".
    settings.setNameEncoding(QStringLiteral("no-such-encoding"));
    EXPECT_EQ(settings.nameEncoding(), QStringLiteral("auto"));
    QSettings().clear();
}

struct CommandLine {
    int status = -1;
    QString out;
    QString err;
};

enum class Display { Offscreen, None };

CommandLine runLvView(const QStringList &args, Display display = Display::Offscreen)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables the child cannot reach a real display; Offscreen gives it Qt's
    // offscreen platform, while None leaves it no platform at all, so only a run that needs no
    // display can succeed.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display == Display::Offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    // LVVIEW is the macro naming the built lvview program.
    process.start(QStringLiteral(LVVIEW), args);
    EXPECT_TRUE(process.waitForFinished(kWait));
    CommandLine run;
    // A run that crashed is reported as -1, never as an exit code.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(ViewerCommandLine, HelpAndUsageErrors)
{
    // Help needs no display.
    CommandLine run = runLvView({QStringLiteral("--help")}, Display::None);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("[FILE [ENTRY]]"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("--encoding"))) << run.out.toStdString();

    // Three positional arguments are a usage error, exit status 2.
    run = runLvView({QStringLiteral("a.slb"), QStringLiteral("DOOR"), QStringLiteral("extra")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.endsWith(QStringLiteral("lvview: expected at most a file and an entry; see lvview --help\n")))
        << run.err.toStdString();

    run = runLvView({QStringLiteral("--zoom"), QStringLiteral("a.slb")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("lvview: Unknown option 'zoom'."))) << run.err.toStdString();

    run = runLvView({QStringLiteral("--version")}, Display::None);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("lvview "))) << run.out.toStdString();

    // An encoding that is not known is refused before any file is opened, also with status 2.
    run = runLvView({QStringLiteral("--encoding"), QStringLiteral("klingon"), QStringLiteral("a.slb")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("lvview: \"klingon\" is not an encoding"))) << run.err.toStdString();
}

} // namespace
