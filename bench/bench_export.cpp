// Slides out to other programs. A slide of 10,000, 100,000 and 1,000,000
// records in the shape of a drawing program's output written as DXF, beside
// the same slide written as SVG, which takes the same walk over the records
// into runs, points and fills: what the DXF text costs over the SVG text, and
// whether its time per record holds as the slide grows. A slide library of
// 1,000 symbols (names in each of five 8-bit encodings) written as a PDF
// catalogue, beside the raster contact sheet of the same library, which reads
// the same listing and the same entries and labels the same cells; and an
// image library of the same symbols with a bitmap among every fifty. And
// peak memory, in a child process as bench_slidelib_edit measures it: of the
// catalogue of 1,000 and of 10,000 entries (it holds one page's drawing at a
// time, so its peak should not grow with the library), and of the DXF and
// the SVG of the slide of 1,000,000 records, beside the size of what they
// write.
#include "LvImagesCore.h"
#include "benchpeak.h"
#include "benchratio.h"
#include "formatkit.h"
#include "librarybuilder.h"
#include "namewords.h"
#include "slidebuilder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

using NameWords::Language;

constexpr int kLargeSlideWidth = 4096;
constexpr int kLargeSlideHeight = 3000;
constexpr int kSymbolWidth = 1280;
constexpr int kSymbolHeight = 960;
constexpr int kCatalogueEntries = 1000;
constexpr int kLargeCatalogueEntries = 10000;
// The cells of one page of the catalogue as the tool lays it out (4 x 6).
constexpr int kOnePage = 24;

// Records as a drawing program writes them: runs of short connected lines,
// each begun with a vector from its second point back to its first (which
// leaves the last point where the run goes on, as our own slide encoder
// writes runs) and continued in common-endpoint steps; hatching as offset
// vectors; now and then a long line; a colour record every few shapes and a
// filled polygon of three to eight corners. Exactly records records, then
// the end record.
QByteArray drawingSlide(int records, unsigned seed, int width, int height)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    SlideBuilder builder(width, height);
    int left = records;
    // A step that keeps the pen on the slide: turned back at an edge.
    const auto step = [&pick](int at, int limit) {
        const int d = pick(-40, 40);
        return at + d < 0 || at + d >= limit ? -d : d;
    };
    while (left > 0) {
        if (pick(0, 99) < 8) {
            builder.colour(pick(1, 15));
            --left;
            continue;
        }
        const int shape = pick(0, 99);
        int x = pick(0, width - 1), y = pick(0, height - 1);
        if (shape < 70) {
            int nextX = x + step(x, width), nextY = y + step(y, height);
            builder.vector(nextX, nextY, x, y);
            --left;
            x = nextX;
            y = nextY;
            for (int steps = std::min(left, pick(2, 24)); steps > 0; --steps, --left) {
                const int dx = step(x, width), dy = step(y, height);
                builder.endpoint(dx, dy);
                x += dx;
                y += dy;
            }
        } else if (shape < 85) {
            x = std::min(x, width - 400);
            y = std::min(y, height - 40);
            builder.vector(x, y, x + 30, y + 30);
            --left;
            const int gap = pick(4, 12);
            for (int lines = std::min(left, pick(4, 12)); lines > 0; --lines, --left)
                builder.offset(gap, 0, gap + 30, 30);
        } else if (shape < 95 || left < 5) {
            builder.vector(x, y, pick(0, width - 1), pick(0, height - 1));
            --left;
        } else {
            const int corners = std::min(left - 2, pick(3, 8));
            const int radius = pick(10, 60);
            const int cx = std::clamp(x, radius, width - 1 - radius), cy = std::clamp(y, radius, height - 1 - radius);
            builder.fill(0, -1);
            for (int i = 0; i < corners; ++i) {
                const double angle = 6.283185307179586 * i / corners;
                builder.fill(cx + int(radius * std::cos(angle)), cy + int(radius * std::sin(angle)));
            }
            builder.fill(0, -1);
            left -= corners + 2;
        }
    }
    return builder.end().build();
}

// One large slide per size, read once for the whole run.
const SlideStruct &largeSlide(int records)
{
    static std::map<int, std::unique_ptr<C_SLD>> slides;
    std::unique_ptr<C_SLD> &held = slides[records];
    if (!held) {
        held = std::make_unique<C_SLD>();
        QByteArray bytes = drawingSlide(records, unsigned(records), kLargeSlideWidth, kLargeSlideHeight);
        QBuffer buffer(&bytes);
        QString why;
        if (!buffer.open(QIODevice::ReadOnly) || !lv::readSlide(buffer, bytes.size(), &held->slide, &why))
            qFatal("the large slide cannot be read: %s", qPrintable(why));
    }
    return held->slide;
}

void BM_SlideDxf(benchmark::State &state)
{
    const SlideStruct &slide = largeSlide(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QString why;
        const std::optional<lv::SlideDxf> dxf = lv::renderSlideDxf(slide, 1.0, &why);
        if (!dxf || dxf->drawing != lv::SlideDrawing::Whole)
            return state.SkipWithError(qPrintable(why));
        bytes = dxf->dxf.size();
        benchmark::DoNotOptimize(dxf->dxf.constData());
    }
    state.counters["bytes_per_record"] = double(bytes) / double(state.range(0));
    state.counters["slide_bytes_per_record"] = double(slide.dataLength) / double(state.range(0));
    state.counters["per_record"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline: the SVG writer, whose walk over the records and into runs,
// points and fills is the DXF writer's own (slideshapes_p.h), at the size
// the tool proposes for a picture 1,024 pixels wide.
void BM_SlideSvg(benchmark::State &state)
{
    const SlideStruct &slide = largeSlide(int(state.range(0)));
    const QSize size = lv::slideImageSize(slide, 1024);
    qint64 bytes = 0;
    for (auto _ : state) {
        QString why;
        const std::optional<lv::SlideSvg> svg = lv::renderSlideSvg(slide, size, Qt::white, &why);
        if (!svg || svg->drawing != lv::SlideDrawing::Whole)
            return state.SkipWithError(qPrintable(why));
        bytes = svg->svg.size();
        benchmark::DoNotOptimize(svg->svg.constData());
    }
    state.counters["bytes_per_record"] = double(bytes) / double(state.range(0));
    state.counters["per_record"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SlideDxf)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideSvg)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

const lvbench::Ratio kDxfSmall("DXF / SVG, 10,000 records", "BM_SlideDxf/10000", "BM_SlideSvg/10000");
const lvbench::Ratio kDxfMiddle("DXF / SVG, 100,000 records", "BM_SlideDxf/100000", "BM_SlideSvg/100000");
const lvbench::Ratio kDxfLarge("DXF / SVG, 1,000,000 records", "BM_SlideDxf/1000000", "BM_SlideSvg/1000000");
// A hundred times the records: 100 is linear.
const lvbench::Ratio kDxfGrowth("DXF: 1,000,000 records / 10,000 (100 = linear)", "BM_SlideDxf/1000000",
                                "BM_SlideDxf/10000");
const lvbench::Ratio kSvgGrowth("SVG: 1,000,000 records / 10,000 (100 = linear)", "BM_SlideSvg/1000000",
                                "BM_SlideSvg/10000");

// ---------------------------------------------------------------------------
// Catalogues

// A symbol: 150 to 600 records, different for every entry.
QByteArray symbolSlide(int index)
{
    std::mt19937 random(unsigned(index) * 7919u + 1u);
    return drawingSlide(150 + int(random() % 451), unsigned(index), kSymbolWidth, kSymbolHeight);
}

// Names as a library made on a system of that language holds them: its
// words, each with a number, as in 椅子12.
QByteArray entryName(const QList<QByteArray> &words, int index)
{
    return words[index % words.size()] + QByteArray::number(index / words.size() + 1);
}

// Header, directory and slides written one after another, the directory's
// positions filled in last, so that the benchmark's process never holds the
// library whole: a child process measuring its peak would otherwise start
// with the library's pages freed in its heap, and grow into them unseen.
bool writeSlideLibrary(const QString &path, Language language, int entries)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QList<QByteArray> words = NameWords::encodedWords(language, 64);
    const qint64 dataStart = SlideLibraryFormat::entryAt(entries + 1);
    if (!file.seek(dataStart))
        return false;
    QByteArray directory = SlideLibraryFormat::signature() + SlideLibraryFormat::headerTail();
    for (int i = 0; i < entries; ++i) {
        directory += fixedField(entryName(words, i), SlideLibraryFormat::kNameSize);
        directory += le32(quint32(file.pos()));
        const QByteArray slide = symbolSlide(i);
        if (file.write(slide) != slide.size())
            return false;
    }
    directory += fixedField(QByteArray(), SlideLibraryFormat::kNameSize) + le32(quint32(dataStart));
    return file.seek(0) && file.write(directory) == directory.size() && file.flush();
}

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Each library is written once per run.
QString slideLibrary(Language language, int entries)
{
    static std::map<std::pair<Language, int>, QString> paths;
    QString &path = paths[{language, entries}];
    if (path.isEmpty()) {
        path = workDir().filePath(QStringLiteral("%1-%2.slb").arg(NameWords::languageName(language)).arg(entries));
        if (!writeSlideLibrary(path, language, entries))
            qFatal("cannot write the benchmark library");
    }
    return path;
}

// A picture of the kind image libraries keep beside their symbols: a
// rendering of 640 x 480 pixels, a gradient under soft shapes, as PNG.
QByteArray bitmapEntry(int index)
{
    std::mt19937 random{unsigned(index)};
    const auto hue = [&random] { return int(random() % 360); };
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv(hue(), 80, 230));
    sky.setColorAt(1, QColor::fromHsv(hue(), 120, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(hue(), 160, 200, 160));
        painter.drawEllipse(QPointF(random() % 640, random() % 480), 10 + random() % 60, 10 + random() % 60);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        qFatal("cannot write a bitmap entry");
    return png;
}

// The symbols of the Big5 slide library in an image library, every fiftieth
// entry a bitmap in place of its slide.
QString symbolImageLibrary()
{
    static QString path;
    if (path.isEmpty()) {
        const QList<QByteArray> words = NameWords::encodedWords(Language::TraditionalChinese, 64);
        ImageLibraryBuilder builder;
        for (int i = 0; i < kCatalogueEntries; ++i) {
            if (i % 50 == 49)
                builder.entry(entryName(words, i), quint16(lv::ImageType::Bitmap), bitmapEntry(i));
            else
                builder.entry(entryName(words, i), quint16(lv::ImageType::Slide), symbolSlide(i));
        }
        path = workDir().filePath(QStringLiteral("images.ilb"));
        QFile file(path);
        const QByteArray bytes = builder.build();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark image library");
    }
    return path;
}

// The library a catalogue benchmark draws: 1,000 symbols with names in one
// language, in a slide library or (with bitmaps) in an image library.
struct Symbols {
    Language language;
    bool imageLibrary;
    QString path() const
    {
        return imageLibrary ? symbolImageLibrary() : slideLibrary(language, kCatalogueEntries);
    }
};

QString cataloguePath()
{
    return workDir().filePath(QStringLiteral("catalogue.pdf"));
}

// What lvimages sheet -o CATALOGUE.pdf writes by default: A4 portrait, 4 x 6
// cells, names in the encoding told from the library; into a plain file.
bool writeCatalogue(const QString &library, QString *why)
{
    QFile out(cataloguePath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = out.errorString();
        return false;
    }
    const std::optional<int> pages =
        lv::writeLibraryCatalogue(out, library, QPageSize(QPageSize::A4), lv::PageOrientation::Portrait,
                                  lv::CatalogueLayout(), lv::NameEncoding::automatic(), {}, why);
    return pages && out.flush();
}

void BM_Catalogue(benchmark::State &state, Symbols symbols)
{
    const QString library = symbols.path();
    for (auto _ : state) {
        QString why;
        if (!writeCatalogue(library, &why))
            return state.SkipWithError(qPrintable(why));
    }
    state.counters["bytes_per_entry"] = double(QFileInfo(cataloguePath()).size()) / kCatalogueEntries;
    state.counters["per_entry"] = benchmark::Counter(
        kCatalogueEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline: the contact sheet of the same library, with the tool's cells
// (160 x 120 pixels, about the catalogue's 126 x 105 points of drawing) on
// the catalogue's white. It does the same work but for the device: the same
// listing and encoding, every entry read and drawn into its cell, its name
// laid out under it; the pixels of one picture in place of the paths and
// text of pages of PDF. (Drawing each slide alone with renderSlideImage
// would leave out the reading and the names, which the catalogue must do.)
void BM_Sheet(benchmark::State &state, Symbols symbols)
{
    const QString library = symbols.path();
    lv::SheetLayout layout;
    layout.background = Qt::white;
    for (auto _ : state) {
        QString why;
        const std::optional<QImage> sheet = lv::renderLibrarySheet(library, layout, lv::NameEncoding::automatic(), &why);
        if (!sheet)
            return state.SkipWithError(qPrintable(why));
        benchmark::DoNotOptimize(sheet->constBits());
    }
    state.counters["per_entry"] = benchmark::Counter(
        kCatalogueEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// CPU seconds of the child processes reaped so far.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The operation run once in a child process, its peak and its CPU time in
// the counters. The heap this process has freed goes back to the system
// first: a child would otherwise grow into those pages, resident already,
// and its growth would not show.
bool measurePeak(benchmark::State &state, const std::function<bool()> &operation)
{
    malloc_trim(0);
    const double cpuBefore = childrenCpuSeconds();
    const lvbench::Peak peak = lvbench::peakOfChild(operation);
    if (!peak.ok) {
        state.SkipWithError("the operation failed in the child process");
        return false;
    }
    state.counters["start_MiB"] = peak.startKiB / 1024.0;
    state.counters["peak_MiB"] = peak.peakKiB / 1024.0;
    state.counters["growth_MiB"] = (peak.peakKiB - peak.startKiB) / 1024.0;
    state.counters["child_cpu_ms"] = (childrenCpuSeconds() - cpuBefore) * 1e3;
    return true;
}

// The catalogue of entries symbols written once in a child process, and the
// file's bytes per entry; one page of it shows what any catalogue costs. This process has drawn a small catalogue first, so
// that what the first one sets up once (the font database, the fonts'
// tables) is not counted as the catalogue's.
void BM_CataloguePeak(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString library = slideLibrary(Language::TraditionalChinese, entries);
    static const bool warmedUp = [] {
        QString why;
        return writeCatalogue(slideLibrary(Language::TraditionalChinese, 2 * kOnePage), &why);
    }();
    if (!warmedUp)
        return state.SkipWithError("the small catalogue cannot be written");
    for (auto _ : state) {
        QFile::remove(cataloguePath());
        if (!measurePeak(state, [&library] {
                QString why;
                return writeCatalogue(library, &why);
            }))
            return;
        const double bytes = double(QFileInfo(cataloguePath()).size());
        state.counters["bytes_per_entry"] = bytes / entries;
        state.counters["child_cpu_per_entry_us"] = state.counters["child_cpu_ms"] * 1e3 / entries;
    }
}

enum class Format { Dxf, Svg };

std::optional<QByteArray> exported(Format format, const SlideStruct &slide)
{
    if (format == Format::Dxf) {
        std::optional<lv::SlideDxf> dxf = lv::renderSlideDxf(slide, 1.0, nullptr);
        return dxf ? std::optional<QByteArray>(std::move(dxf->dxf)) : std::nullopt;
    }
    std::optional<lv::SlideSvg> svg = lv::renderSlideSvg(slide, lv::slideImageSize(slide, 1024), Qt::white, nullptr);
    return svg ? std::optional<QByteArray>(std::move(svg->svg)) : std::nullopt;
}

// The large slide written once in a child process: the peak beside the size
// of the document it answers, which the caller must hold in any case.
void BM_ExportPeak(benchmark::State &state, Format format)
{
    const SlideStruct &slide = largeSlide(int(state.range(0)));
    for (auto _ : state) {
        const std::optional<QByteArray> document = exported(format, slide);
        if (!document)
            return state.SkipWithError("the slide cannot be written");
        const double outputMiB = document->size() / 1048576.0;
        if (!measurePeak(state, [format, &slide] { return exported(format, slide).has_value(); }))
            return;
        state.counters["output_MiB"] = outputMiB;
        state.counters["growth_per_output"] = state.counters["growth_MiB"] / outputMiB;
    }
}

// The peaks are one run each whatever --benchmark_repetitions asks: the
// 10,000-entry catalogue takes seconds, and a high-water mark does not
// move with the load.
BENCHMARK(BM_CataloguePeak)
    ->Arg(kOnePage)
    ->Arg(kCatalogueEntries)
    ->Arg(kLargeCatalogueEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1);
BENCHMARK_CAPTURE(BM_ExportPeak, dxf, Format::Dxf)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1);
BENCHMARK_CAPTURE(BM_ExportPeak, svg, Format::Svg)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1);

const bool kCataloguesRegistered = [] {
    std::vector<std::pair<std::string, Symbols>> libraries;
    for (const Language language : NameWords::kLanguages)
        libraries.push_back({NameWords::languageName(language), {language, false}});
    libraries.push_back({"ImageLibraryBig5", {Language::TraditionalChinese, true}});
    for (const auto &[name, symbols] : libraries) {
        benchmark::RegisterBenchmark(("BM_Catalogue/" + name).c_str(), BM_Catalogue, symbols)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Sheet/" + name).c_str(), BM_Sheet, symbols)->Unit(benchmark::kMillisecond);
        const lvbench::Ratio ratio(("1,000 symbols, " + name + ": catalogue / sheet").c_str(),
                                   ("BM_Catalogue/" + name).c_str(), ("BM_Sheet/" + name).c_str());
    }
    return true;
}();

} // namespace
