// lvview on a slide library of 350 drawings with Big5 names, in a window of
// 1200 x 740: how long opening takes until the window is painted with the
// list and the first slide drawn large, and how long the interface thread is
// busy for each page of thumbnails scrolled while the workers draw them, and
// for each Page Down, which also draws the next entry large.
//
// The baselines are what the core does for the same pictures on one thread:
// reading the listing and drawing the first slide at the size the window
// shows it, and drawing one page of thumbnails. A window that drew its
// thumbnails itself would spend the second on every page; one that keeps
// them off its thread spends only its own painting and the large picture.
// Times are wall time: the workers draw on other threads.
#include "LvImagesCore.h"
#include "benchratio.h"
#include "librarybuilder.h"
#include "mainwindow.h"
#include "namewords.h"
#include "slidebuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr int kEntries = 350;
constexpr int kSlideWidth = 4000;
constexpr int kSlideHeight = 3000;
const QSize kWindowSize(1200, 740);

// A drawing of a few thousand vectors in eight colours: walls as long runs,
// then short strokes, different for every seed.
QByteArray drawing(int seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, kSlideWidth - 1);
    std::uniform_int_distribution<int> y(0, kSlideHeight - 1);
    std::uniform_int_distribution<int> step(-60, 60);
    const int vectors = 2000 + int(random() % 4000);
    SlideBuilder builder(kSlideWidth, kSlideHeight);
    for (int i = 0; i < vectors; ++i) {
        if (i % (vectors / 8) == 0)
            builder.colour(1 + (i / (vectors / 8)) % 8);
        const int fromX = x(random);
        const int fromY = y(random);
        if (i % 10 == 0)
            builder.vector(fromX, fromY, x(random), fromY);
        else
            builder.vector(fromX, fromY, std::clamp(fromX + step(random), 0, kSlideWidth - 1),
                           std::clamp(fromY + step(random), 0, kSlideHeight - 1));
    }
    return builder.end().build();
}

class Fixture
{
public:
    Fixture()
    {
        const QList<QByteArray> words = NameWords::encodedWords(NameWords::Language::TraditionalChinese, kEntries);
        SlideLibraryBuilder builder;
        for (int i = 0; i < kEntries; ++i)
            builder.slide(words[i] + QByteArray::number(i), drawing(i));
        QFile file(library());
        m_ok = m_dir.isValid() && file.open(QIODevice::WriteOnly) && file.write(builder.build()) > 0;
        file.close();
        if (!m_ok)
            return;
        // The window's settings and recent files stay in the scratch folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_window = std::make_unique<lvview::MainWindow>();
        m_window->resize(kWindowSize);
        m_window->show();
        QCoreApplication::processEvents();
        m_ok = m_window->openFile(library());
        m_window->grab();
        settle();
        m_ok = m_ok && m_window->entryModel()->rowCount() == kEntries;
    }

    bool ok() const { return m_ok; }
    QString library() const { return m_dir.filePath(QStringLiteral("plans.slb")); }
    lvview::MainWindow &window() { return *m_window; }
    QListView &list() { return *m_window->entryList(); }

    // Lets the workers finish and their pictures arrive.
    void settle()
    {
        m_window->entryModel()->waitForWorkers();
        QCoreApplication::processEvents();
    }

    // The rows a page of the list shows, as painted.
    int rowsInView()
    {
        int rows = 0;
        const QRect area = list().viewport()->rect();
        for (int row = 0; row < list().model()->rowCount(); ++row)
            if (area.intersects(list().visualRect(list().model()->index(row, 0))))
                ++rows;
        return rows;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<lvview::MainWindow> m_window;
    bool m_ok = false;
};

std::unique_ptr<Fixture> &madeFixture()
{
    static std::unique_ptr<Fixture> made;
    return made;
}

// Made once, and gone before the application: a window may not outlive it.
Fixture &fixture()
{
    std::unique_ptr<Fixture> &made = madeFixture();
    if (!made) {
        made = std::make_unique<Fixture>();
        qAddPostRoutine([] { madeFixture().reset(); });
    }
    return *made;
}

// The fixture, or none with the run marked failed.
Fixture *readyFixture(benchmark::State &state)
{
    Fixture &space = fixture();
    if (space.ok())
        return &space;
    state.SkipWithError("fixture not made");
    return nullptr;
}

void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Opening the library until the window is painted: the listing read and
// decoded, the list laid out, the first slide drawn large. The thumbnails
// the paint asks for are drawn by the workers, waited for with the clock
// stopped.
void BM_OpenLibrary(benchmark::State &state)
{
    Fixture *ready = readyFixture(state);
    if (!ready)
        return;
    Fixture &space = *ready;
    for (auto _ : state) {
        if (!space.window().openFile(space.library())) {
            state.SkipWithError("the library did not open");
            return;
        }
        benchmark::DoNotOptimize(space.window().grab());
        state.PauseTiming();
        space.settle();
        state.ResumeTiming();
    }
}

// The same until the first page's thumbnails have all arrived and are painted.
void BM_OpenLibraryFirstPageDrawn(benchmark::State &state)
{
    Fixture *ready = readyFixture(state);
    if (!ready)
        return;
    Fixture &space = *ready;
    for (auto _ : state) {
        space.window().openFile(space.library());
        space.window().grab();
        space.settle();
        benchmark::DoNotOptimize(space.window().grab());
    }
}

// Times step, one page each, and the window painted after it, while the
// workers draw the new page's thumbnails: the time the interface thread is
// busy per page. When atEnd says the last page is reached, the library is
// opened again with the clock stopped, so that every page is drawn afresh.
void timePages(benchmark::State &state, Fixture &space, const std::function<void()> &step,
               const std::function<bool()> &atEnd)
{
    space.list().setFocus();
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(space.window().grab());
        longest = std::max(longest, timer.nsecsElapsed() / 1e6);
        if (atEnd()) {
            state.PauseTiming();
            space.settle();
            space.window().openFile(space.library());
            space.window().grab();
            space.list().setFocus();
            state.ResumeTiming();
        }
    }
    space.settle();
    state.counters["longest_ms"] = longest;
}

// The list scrolled down a page, as by its scroll bar or the mouse wheel;
// the entry shown stays.
void BM_ScrollPage(benchmark::State &state)
{
    Fixture *space = readyFixture(state);
    if (!space)
        return;
    QScrollBar *bar = space->list().verticalScrollBar();
    timePages(
        state, *space, [bar] { bar->setValue(bar->value() + bar->pageStep()); },
        [bar] { return bar->value() == bar->maximum(); });
}

// Page Down: the list scrolled a page and the entry shown changed, drawn
// large on the interface thread.
void BM_NextPage(benchmark::State &state)
{
    Fixture *space = readyFixture(state);
    if (!space)
        return;
    QListView *list = &space->list();
    timePages(
        state, *space, [list] { pressKey(list, Qt::Key_PageDown); },
        [list] { return list->currentIndex().row() == kEntries - 1; });
}

QImage coreSlidePicture(const QString &path, const lv::LibraryEntry &entry, QSize size)
{
    QFile file(path);
    C_SLD slide;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !lv::readLibrarySlide(file, entry, &slide.slide, &error))
        return QImage();
    const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(slide.slide, size, Qt::black, &error);
    return picture ? picture->image : QImage();
}

// What the core does for the first view on one thread: the listing read
// from the file, the first slide read and drawn at the size the window
// shows it.
void BM_CoreListingAndFirstSlide(benchmark::State &state)
{
    Fixture *ready = readyFixture(state);
    if (!ready)
        return;
    Fixture &space = *ready;
    space.window().openFile(space.library());
    space.window().grab();
    const QSize shown = space.window().slideView()->displayedSize();
    for (auto _ : state) {
        QString error;
        const std::optional<lv::LibraryListing> listing =
            lv::readLibraryListingFile(space.library(), lv::NameEncoding::automatic(), &error);
        if (!listing) {
            state.SkipWithError("listing not read");
            return;
        }
        benchmark::DoNotOptimize(coreSlidePicture(space.library(), listing->entries.front(), shown));
    }
    state.counters["shown_width"] = shown.width();
}

// One page of thumbnails drawn by the core on one thread, the page the
// list shows at its first row.
void BM_CorePageOfThumbnails(benchmark::State &state)
{
    Fixture *ready = readyFixture(state);
    if (!ready)
        return;
    Fixture &space = *ready;
    QString error;
    const std::optional<lv::LibraryListing> read =
        lv::readLibraryListingFile(space.library(), lv::NameEncoding::automatic(), &error);
    if (!read) {
        state.SkipWithError("listing not read");
        return;
    }
    const lv::LibraryListing &listing = *read;
    space.window().openFile(space.library());
    space.window().grab();
    space.settle();
    const int rows = space.rowsInView();
    const QSize size = space.window().entryModel()->thumbnailSize();
    int next = 0;
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i, next = (next + 1) % kEntries)
            benchmark::DoNotOptimize(coreSlidePicture(space.library(), listing.entries[next], size));
    }
    state.counters["rows_in_view"] = rows;
}

} // namespace

BENCHMARK(BM_OpenLibrary)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibraryFirstPageDrawn)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreListingAndFirstSlide)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorePageOfThumbnails)->UseRealTime()->Unit(benchmark::kMillisecond);

static const lvbench::Ratio kOpen("350 slides: open and paint / core listing and first slide",
                                  "BM_OpenLibrary/real_time", "BM_CoreListingAndFirstSlide/real_time", 0,
                                  lvbench::Clock::Wall);
static const lvbench::Ratio kScroll("350 slides: a page scrolled / the page's thumbnails drawn on one thread",
                                    "BM_ScrollPage/real_time", "BM_CorePageOfThumbnails/real_time", 0,
                                    lvbench::Clock::Wall);
static const lvbench::Ratio kNextPage("350 slides: Page Down / the page's thumbnails drawn on one thread",
                                      "BM_NextPage/real_time", "BM_CorePageOfThumbnails/real_time", 0,
                                      lvbench::Clock::Wall);
