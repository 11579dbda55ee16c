// Drawing and reading slides, each beside a baseline of bare Qt doing the
// least the same job needs: the slide's lines drawn with one pen and one
// drawLines call per colour, and the slide file's bytes read with QFile.
// Every baseline picture is compared with the renderer's, pixel for pixel.
#include "LvImagesCore.h"
#include "benchratio.h"
#include "slidebuilder.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kVectorCount = 200000;
constexpr int kColourCount = 16;
constexpr int kPixmapWidth = 1024;
constexpr int kPixmapHeight = 768;
const QRgb kBackground = qRgb(255, 255, 255);

// A 4096 x 3000 slide is relatively wider than the 1024 x 768 pixmap, so it
// is fitted to the full width at scale 0.25: 750 rows tall, 9 rows down, its
// Y axis up. The baselines restate that fit; the pixel comparison below
// shows whether they restate it right.
constexpr int kSlideWidth = 4096;
constexpr int kSlideHeight = 3000;
constexpr double kScale = 0.25;
constexpr int kFittedHeight = 750;
constexpr int kFittedTop = 9;

constexpr qint64 kLargeSlideBytes = 10 * 1024 * 1024;

enum class LineShape {
    Strokes, // up to 64 slide units (16 pixels) each way: text, hatching, small detail
    Spans,   // endpoints anywhere on the slide: long lines that the rasteriser dominates
};

// Lines in slide units, all inside the slide.
std::vector<QLine> randomLines(LineShape shape, int count)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> x(0, kSlideWidth - 1);
    std::uniform_int_distribution<int> y(0, kSlideHeight - 1);
    std::uniform_int_distribution<int> step(-64, 64);
    std::vector<QLine> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPoint from(x(random), y(random));
        QPoint to(x(random), y(random));
        if (shape == LineShape::Strokes)
            to = QPoint(std::clamp(from.x() + step(random), 0, kSlideWidth - 1),
                        std::clamp(from.y() + step(random), 0, kSlideHeight - 1));
        lines.emplace_back(from, to);
    }
    return lines;
}

QColor paletteColour(int number)
{
    const uint32_t value = LVDR_ColorRef(short(number));
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// Palette numbers 1 to 16 without 7, which is white: a colour equal to the
// background would be drawn in its complement, which the baselines do not do.
std::vector<int> colourNumbers()
{
    std::vector<int> numbers;
    for (int number = 1; int(numbers.size()) < kColourCount; ++number) {
        if (paletteColour(number).rgb() != kBackground)
            numbers.push_back(number);
    }
    return numbers;
}

int scaled(int v)
{
    return int(double(v) * kScale);
}

struct ColourBatch {
    QColor colour;
    std::vector<QLine> logical; // scaled; drawn through the renderer's window and viewport
    std::vector<QLine> device;  // the same lines in pixmap pixels
};

enum class Baseline {
    SameTransform,     // the renderer's window and viewport; one drawLines call per colour
    DeviceCoordinates, // no window or viewport, lines in pixmap pixels; one call per colour
    LineByLine,        // the renderer's window and viewport; one drawLines call per line
    Count
};

void drawBaseline(QPixmap &pixmap, const std::vector<ColourBatch> &batches, Baseline baseline)
{
    QPainter painter(&pixmap);
    if (baseline != Baseline::DeviceCoordinates) {
        painter.setWindow(0, 0, kPixmapWidth, kFittedHeight);
        painter.setViewport(0, kFittedTop + kFittedHeight, kPixmapWidth, -kFittedHeight);
    }
    for (const ColourBatch &batch : batches) {
        painter.setPen(QPen(QBrush(batch.colour), 1, Qt::SolidLine));
        if (baseline == Baseline::DeviceCoordinates) {
            painter.drawLines(batch.device.data(), int(batch.device.size()));
        } else if (baseline == Baseline::SameTransform) {
            painter.drawLines(batch.logical.data(), int(batch.logical.size()));
        } else {
            for (const QLine &line : batch.logical)
                painter.drawLines(&line, 1);
        }
    }
}

QPixmap backgroundPixmap()
{
    QPixmap pixmap(kPixmapWidth, kPixmapHeight);
    pixmap.fill(QColor(kBackground));
    return pixmap;
}

// 200,000 vectors in 16 runs of one colour each, as a slide and as the
// baselines' batches of the same lines.
class VectorSlide
{
public:
    explicit VectorSlide(LineShape shape)
    {
        const std::vector<QLine> lines = randomLines(shape, kVectorCount);
        const std::vector<int> colours = colourNumbers();
        const int perColour = kVectorCount / kColourCount;
        SlideBuilder writer(kSlideWidth, kSlideHeight);
        for (int c = 0; c < kColourCount; ++c) {
            writer.colour(colours[c]);
            ColourBatch batch;
            batch.colour = paletteColour(colours[c]);
            for (int i = c * perColour; i < (c + 1) * perColour; ++i) {
                const QLine &line = lines[i];
                writer.vector(line.x1(), line.y1(), line.x2(), line.y2());
                const QLine logical(scaled(line.x1()), scaled(line.y1()), scaled(line.x2()),
                                    scaled(line.y2()));
                batch.logical.push_back(logical);
                batch.device.emplace_back(logical.x1(), kFittedTop + kFittedHeight - logical.y1(),
                                          logical.x2(), kFittedTop + kFittedHeight - logical.y2());
            }
            m_batches.push_back(std::move(batch));
        }
        writer.end();

        QByteArray bytes = writer.build();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QString error;
        m_loaded = lv::readSlide(buffer, bytes.size(), &m_holder.slide, &error);
        if (m_loaded)
            comparePictures();
    }

    bool loaded() const { return m_loaded; }
    C_SLD &holder() { return m_holder; }
    const std::vector<ColourBatch> &batches() const { return m_batches; }
    bool baselineDrawsSamePixels(Baseline baseline) const
    {
        return m_baselineDrawsSamePixels[int(baseline)];
    }

private:
    void comparePictures()
    {
        QPixmap rendered = backgroundPixmap();
        m_holder.DrawSLD(rendered, 0, 0, kPixmapWidth, kPixmapHeight, 0);
        const QImage expected = rendered.toImage();
        for (int baseline = 0; baseline < int(Baseline::Count); ++baseline) {
            QPixmap drawn = backgroundPixmap();
            drawBaseline(drawn, m_batches, Baseline(baseline));
            m_baselineDrawsSamePixels[baseline] = drawn.toImage() == expected;
        }
    }

    C_SLD m_holder;
    std::vector<ColourBatch> m_batches;
    bool m_loaded = false;
    bool m_baselineDrawsSamePixels[int(Baseline::Count)] = {};
};

VectorSlide &vectorSlide(LineShape shape)
{
    static std::unique_ptr<VectorSlide> slides[2];
    std::unique_ptr<VectorSlide> &slide = slides[int(shape)];
    if (!slide)
        slide = std::make_unique<VectorSlide>(shape);
    return *slide;
}

void BM_DrawSLD(benchmark::State &state, LineShape shape)
{
    VectorSlide &slide = vectorSlide(shape);
    if (!slide.loaded()) {
        state.SkipWithError("the benchmark slide does not read back");
        return;
    }
    QPixmap pixmap = backgroundPixmap();
    for (auto _ : state) {
        if (!slide.holder().DrawSLD(pixmap, 0, 0, kPixmapWidth, kPixmapHeight, 0)) {
            state.SkipWithError("DrawSLD failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kVectorCount);
}

// The record walk and the painter calls alone, without DrawSLD's copy of the
// pixmap and its background sample.
void BM_PaintSlide(benchmark::State &state, LineShape shape)
{
    VectorSlide &slide = vectorSlide(shape);
    if (!slide.loaded()) {
        state.SkipWithError("the benchmark slide does not read back");
        return;
    }
    QPixmap pixmap = backgroundPixmap();
    for (auto _ : state) {
        QPainter painter(&pixmap);
        const std::optional<lv::SlideDrawing> drawing = lv::paintSlide(painter, slide.holder().slide, 0, 0,
                                                                       kPixmapWidth, kPixmapHeight, kBackground, nullptr);
        if (drawing != lv::SlideDrawing::Whole) {
            state.SkipWithError("paintSlide did not draw the whole slide");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kVectorCount);
}

void runBaseline(benchmark::State &state, LineShape shape, Baseline baseline)
{
    VectorSlide &slide = vectorSlide(shape);
    QPixmap pixmap = backgroundPixmap();
    for (auto _ : state)
        drawBaseline(pixmap, slide.batches(), baseline);
    state.SetItemsProcessed(state.iterations() * kVectorCount);
    // 1 when this baseline's picture equals the renderer's, pixel for pixel.
    state.counters["same_pixels"] = slide.baselineDrawsSamePixels(baseline) ? 1 : 0;
}

void BM_BaselineSameTransform(benchmark::State &state, LineShape shape)
{
    runBaseline(state, shape, Baseline::SameTransform);
}

void BM_BaselineDeviceCoordinates(benchmark::State &state, LineShape shape)
{
    runBaseline(state, shape, Baseline::DeviceCoordinates);
}

// Not a goal: the floor for a renderer that draws each line as it reads it.
void BM_BaselineLineByLine(benchmark::State &state, LineShape shape)
{
    runBaseline(state, shape, Baseline::LineByLine);
}

// Every benchmark and ratio of one shape of line, named "<benchmark>/<shape>".
bool registerShape(const std::string &shape, LineShape lineShape)
{
    using SlideBenchmark = void (*)(benchmark::State &, LineShape);
    const std::pair<std::string, SlideBenchmark> benchmarks[] = {
        {"BM_DrawSLD", BM_DrawSLD},
        {"BM_PaintSlide", BM_PaintSlide},
        {"BM_BaselineSameTransform", BM_BaselineSameTransform},
        {"BM_BaselineDeviceCoordinates", BM_BaselineDeviceCoordinates},
        {"BM_BaselineLineByLine", BM_BaselineLineByLine},
    };
    for (const auto &[family, function] : benchmarks)
        benchmark::RegisterBenchmark((family + "/" + shape).c_str(), function, lineShape)
            ->Unit(benchmark::kMillisecond);

    // A Ratio registers itself as it is made; the object is not needed after.
    const auto ratio = [&shape](const char *label, const char *measured, const char *baseline,
                                double goal) {
        lvbench::Ratio(
            (shape + ": " + label).c_str(), (std::string(measured) + "/" + shape).c_str(),
            (std::string(baseline) + "/" + shape).c_str(), goal);
    };
    ratio("DrawSLD / same-transform baseline", "BM_DrawSLD", "BM_BaselineSameTransform", 1.3);
    ratio("DrawSLD / device-coordinate baseline", "BM_DrawSLD", "BM_BaselineDeviceCoordinates",
          1.3);
    ratio("paintSlide / same-transform baseline", "BM_PaintSlide", "BM_BaselineSameTransform", 0);
    ratio("DrawSLD / line-by-line baseline", "BM_DrawSLD", "BM_BaselineLineByLine", 0);
    return true;
}

const bool kStrokesRegistered = registerShape("strokes", LineShape::Strokes);
const bool kSpansRegistered = registerShape("spans", LineShape::Spans);

// A slide file of exactly 10 MiB: vectors to the brim, then colour records
// and one three-byte vector to make up the odd length that the 31-byte header
// leaves, then an end record.
class LargeSlideFile
{
public:
    LargeSlideFile()
    {
        SlideBuilder writer(kSlideWidth, kSlideHeight);
        const std::vector<QLine> lines = randomLines(LineShape::Strokes, 4096);
        for (size_t i = 0; writer.size() + 8 + 3 + 2 <= kLargeSlideBytes; ++i) {
            const QLine &line = lines[i % lines.size()];
            writer.vector(line.x1(), line.y1(), line.x2(), line.y2());
        }
        while (writer.size() + 3 + 2 < kLargeSlideBytes)
            writer.colour(1);
        writer.endpoint(1, 1).end();
        m_path = m_dir.filePath(QStringLiteral("large.sld"));
        QFile file(m_path);
        m_written = m_dir.isValid() && file.open(QIODevice::WriteOnly)
                    && file.write(writer.build()) == kLargeSlideBytes;
    }

    bool written() const { return m_written; }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_written = false;
};

LargeSlideFile &largeSlideFile()
{
    static LargeSlideFile file;
    return file;
}

void BM_OpenSlideFile(benchmark::State &state)
{
    const LargeSlideFile &file = largeSlideFile();
    if (!file.written()) {
        state.SkipWithError("the 10 MiB slide file cannot be written");
        return;
    }
    for (auto _ : state) {
        SlideStruct slide{};
        if (!CLvImages::OpenSlideFile(file.path(), &slide)) {
            state.SkipWithError("OpenSlideFile failed");
            break;
        }
        benchmark::DoNotOptimize(slide.data);
        CLvImages::DestroySlideData(&slide);
    }
    state.SetBytesProcessed(state.iterations() * kLargeSlideBytes);
}

void BM_QFileReadAll(benchmark::State &state)
{
    const LargeSlideFile &file = largeSlideFile();
    if (!file.written()) {
        state.SkipWithError("the 10 MiB slide file cannot be written");
        return;
    }
    for (auto _ : state) {
        QFile bytes(file.path());
        if (!bytes.open(QIODevice::ReadOnly) || bytes.readAll().size() != kLargeSlideBytes) {
            state.SkipWithError("the 10 MiB slide file does not read back");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kLargeSlideBytes);
}

BENCHMARK(BM_OpenSlideFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QFileReadAll)->Unit(benchmark::kMillisecond);

const lvbench::Ratio kRead("10 MiB: OpenSlideFile / QFile::readAll", "BM_OpenSlideFile",
                           "BM_QFileReadAll");

} // namespace
