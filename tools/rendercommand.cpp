// lvimages render: a slide, or a bitmap entry, drawn into one picture; or
// many, from slide files and library entries, drawn into a directory on every
// core, a bad one reported and the rest drawn, with a progress bar on a
// terminal.
#include "command.h"
#include "fileio/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QThread>

#include <atomic>
#include <cmath>
#include <mutex>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace tool {

namespace {

constexpr int kDefaultWidth = 1024;

const QString kCutShort = QStringLiteral("a record runs past the end of the data: the picture shows the slide up to it");
const QString kNoEndRecord = QStringLiteral("its data ends before an end record: the picture shows the slide up to there");

// --size WxH, W (as tall as the proportions say) or xH (as wide); a side not
// given is 0.
QSize parseSize(const QString &text)
{
    const std::optional<QSize> size = lv::parsePictureSize(text, nullptr);
    if (!size)
        throwCommandError(QString(), QStringLiteral("--size takes WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not \"%1\"").arg(text));
    return *size;
}

struct Settings {
    QSize wanted{0, 0}; // a side of 0 follows the picture's proportions; both 0, the default size
    QColor background;  // for a picture
    lv::PdfPage page;   // for a PDF, its background white unless one is given
    double scale = 1;   // for a DXF: drawing units to a dot
};

double parseScale(const QString &text)
{
    bool ok = false;
    const double scale = text.toDouble(&ok);
    if (!ok || !(scale > 0) || !std::isfinite(scale))
        throwCommandError(QString(), QStringLiteral("--scale takes a number above 0, not \"%1\"").arg(text));
    return scale;
}

Settings renderSettings(const QCommandLineParser &parser)
{
    Settings settings;
    settings.background = parser.isSet(QStringLiteral("background"))
                              ? parseColourOrFail(parser.value(QStringLiteral("background")))
                              : QColor(Qt::black);
    if (parser.isSet(QStringLiteral("size")))
        settings.wanted = parseSize(parser.value(QStringLiteral("size")));
    settings.page = pdfPageOrFail(parser);
    if (parser.isSet(QStringLiteral("scale")))
        settings.scale = parseScale(parser.value(QStringLiteral("scale")));
    return settings;
}

void checkSize(QSize size, const QString &source)
{
    QString why;
    if (!lv::pictureSizeAllowed(size, &why))
        throwCommandError(source, why);
}

// Draws the slide, or fits the bitmap, into a picture written at path (- for
// standard output) in format. Answers what a person should hear of a slide
// cut short, drawn up to the cut: empty for a whole one.
// The slide as a DXF drawing or a page of PDF, or the bitmap as a page of
// PDF, written at path; how much of the slide it holds.
lv::SlideDrawing writeExport(const LoadedSlide &slide, const Settings &settings, const QString &path,
                             const QByteArray &format)
{
    QString why;
    lv::PdfPage page = settings.page;
    page.title = slide.source;
    if (!slide.bitmap.isNull()) {
        if (format == "dxf")
            throwCommandError(path, QStringLiteral("a bitmap cannot be written as DXF: give a picture such as OUT.png or OUT.pdf"));
        const std::optional<QByteArray> pdf = lv::renderBitmapPdf(slide.bitmap, page, &why);
        if (!pdf)
            throwCommandError(slide.source, why);
        writeBinaryOrFail(path, *pdf);
        return lv::SlideDrawing::Whole;
    }
    if (format == "dxf") {
        const std::optional<lv::SlideDxf> dxf = lv::renderSlideDxf(slide.holder.slide, settings.scale, &why);
        if (!dxf)
            throwCommandError(slide.source, why);
        writeFileOrFail(path, dxf->dxf);
        return dxf->drawing;
    }
    const std::optional<lv::SlidePdf> pdf = lv::renderSlidePdf(slide.holder.slide, page, &why);
    if (!pdf)
        throwCommandError(slide.source, why);
    writeBinaryOrFail(path, pdf->pdf);
    return pdf->drawing;
}

// What a person should hear of a slide drawn as it was: empty for a whole
// one.
QString drawingNotice(const LoadedSlide &slide, lv::SlideDrawing drawing)
{
    if (!slide.bitmap.isNull())
        return QString();
    if (drawing == lv::SlideDrawing::CutShort)
        return kCutShort;
    // Its last record whole, a slide cut at a record's end still lacks its
    // end record.
    if (!lv::summarizeSlide(slide.holder.slide).ended)
        return kNoEndRecord;
    return QString();
}

QString writeRendering(const LoadedSlide &slide, const Settings &settings, const QString &path, const QByteArray &format)
{
    if (format == "dxf" || format == "pdf")
        return drawingNotice(slide, writeExport(slide, settings, path, format));
    const bool svg = format == "svg";
    if (!slide.bitmap.isNull()) {
        if (svg)
            throwCommandError(path, QStringLiteral("a bitmap cannot be written as SVG: give a raster picture such as OUT.png"));
        const QSize size = lv::bitmapImageSize(slide.bitmap, settings.wanted);
        checkSize(size, slide.source);
        QString why;
        const std::optional<QImage> image = lv::fitBitmapImage(slide.bitmap, size, settings.background, &why);
        if (!image)
            throwCommandError(path, why);
        writePictureOrFail(path, *image, format);
        return QString();
    }
    const QSize size = settings.wanted.isNull() ? lv::slideImageSize(slide.holder.slide, kDefaultWidth)
                                                : lv::slideImageSize(slide.holder.slide, settings.wanted);
    checkSize(size, slide.source);
    QString why;
    lv::SlideDrawing drawing = lv::SlideDrawing::Whole;
    if (svg) {
        const std::optional<lv::SlideSvg> document =
            lv::renderSlideSvg(slide.holder.slide, size, settings.background, &why);
        if (!document)
            throwCommandError(slide.source, why);
        writeFileOrFail(path, document->svg);
        drawing = document->drawing;
    } else {
        const std::optional<lv::SlidePicture> picture =
            lv::renderSlideImage(slide.holder.slide, size, settings.background, &why);
        if (!picture)
            throwCommandError(slide.source, why);
        writePictureOrFail(path, picture->image, format);
        drawing = picture->drawing;
    }
    return drawingNotice(slide, drawing);
}


bool isLibrary(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && lv::libraryKind(file) != lv::LibraryKind::Neither;
}

// Many pictures: a directory for output, --all, or entries picked by pattern.
bool isBatch(const QCommandLineParser &parser)
{
    const QStringList args = commandArguments(parser);
    return parser.isSet(QStringLiteral("all")) || isDirectoryPath(parser.value(QStringLiteral("output")))
           || args.size() > 2 || (args.size() == 2 && lv::NameCodec::isPattern(args.at(1)) && isLibrary(args.at(0)));
}

int commandRenderOne(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide, Bitmaps::Decoded);
    const QString path = outputPath(parser);
    checkOutputOrFail(parser, path, commandArguments(parser).mid(0, 1));
    const QString cutShort = writeRendering(slide, renderSettings(parser), path, pictureFormat(parser, path));
    if (!cutShort.isEmpty())
        notice(slide.source, cutShort);
    return 0;
}

// ----- many pictures --------------------------------------------------------------

struct Job {
    QString input;            // a slide file, or the library that holds the entry
    std::optional<lv::LibraryEntry> entry;
    QString source;           // how messages name it
    QString output;           // the picture's path
};

// Pictures written into a directory are PNG unless --format names another.
QString batchFormat(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("format")))
        return QStringLiteral("png");
    const QString format = parser.value(QStringLiteral("format")).toLower();
    if (isVectorFormat(format.toLatin1()) || QImageWriter::supportedImageFormats().contains(format.toLatin1()))
        return format;
    throwCommandError(QString(), QStringLiteral("--format: Qt writes no \"%1\" pictures (svg, pdf, dxf, png, jpg, bmp, ppm, ... are written)")
                                     .arg(format));
}


class JobList
{
public:
    JobList(const QString &directory, const QString &format, bool all)
        : m_directory(directory), m_suffix(QLatin1Char('.') + format), m_all(all)
    {
    }

    void addSlideFile(const QString &path, int position)
    {
        const QString ownName = QFileInfo(path).completeBaseName() + m_suffix;
        const QString name = lv::distinctFileName(ownName, position, m_taken);
        if (name != ownName)
            notice(path, QStringLiteral("it is drawn as %1: an earlier file takes %2").arg(name, ownName));
        m_jobs.push_back({path, std::nullopt, path, QDir(m_directory).filePath(name)});
    }

    void addEntries(const QString &library, const lv::LibraryListing &listing, const std::vector<int> &chosen)
    {
        for (const int index : chosen) {
            const lv::LibraryEntry &entry = listing.entries[size_t(index)];
            const QString shown = listing.names.display(entry.name, lv::localeEncoding());
            // --all draws what can be drawn; a metafile named on its own is
            // reported as a failure.
            if (m_all && entry.type == lv::ImageType::Metafile) {
                notice(library, QStringLiteral("entry #%1 \"%2\" is a metafile, which lvimages cannot draw: it is left out")
                                    .arg(index + 1)
                                    .arg(shown));
                continue;
            }
            const QString name = entryFileName(library, listing, index, lv::libraryEntryFileStem(listing, entry) + m_suffix, m_taken);
            m_jobs.push_back({library, entry, QStringLiteral("%1(%2)").arg(library, shown), QDir(m_directory).filePath(name)});
        }
    }

    std::vector<Job> jobs() const { return m_jobs; }

private:
    QString m_directory;
    QString m_suffix;
    bool m_all;
    QSet<QString> m_taken;
    std::vector<Job> m_jobs;
};

// Slide files; a library and entry names or patterns; or, with --all, slide
// files and libraries, every entry of each.
std::vector<Job> batchJobs(const QCommandLineParser &parser, const QString &directory, const QString &format)
{
    const QStringList args = commandArguments(parser);
    const bool all = parser.isSet(QStringLiteral("all"));
    if (args.isEmpty())
        throwCommandError(QString(), QStringLiteral("expected slide files, or a library and the names of entries in it (or --all)"));
    JobList list(directory, format, all);
    if (!all && isLibrary(args.at(0))) {
        const QString &library = args.at(0);
        if (args.size() == 1)
            throwCommandError(library, QStringLiteral("name the entries to draw after it, or give --all"));
        const lv::LibraryListing listing = readListingOrFail(parser, library);
        list.addEntries(library, listing, pickEntriesOrFail(library, listing, args.mid(1)));
        return list.jobs();
    }
    for (int i = 0; i < args.size(); ++i) {
        if (!isLibrary(args.at(i))) {
            list.addSlideFile(args.at(i), i);
        } else if (!all) {
            throwCommandError(args.at(i), QStringLiteral("it is a library: give --all to draw every entry, or give it first "
                                                         "and the names of its entries after it"));
        } else {
            const lv::LibraryListing listing = readListingOrFail(parser, args.at(i));
            std::vector<int> every(listing.entries.size());
            for (size_t e = 0; e < every.size(); ++e)
                every[e] = int(e);
            list.addEntries(args.at(i), listing, every);
        }
    }
    return list.jobs();
}

// Draws a job; on failure the line that reports it.
class JobRunner
{
public:
    JobRunner(const Settings &settings, const QByteArray &format) : m_settings(settings), m_format(format) {}

    // Answers false with *line set for a failure; *cutShort says what a slide
    // cut short lacks.
    bool run(const Job &job, QString *line, QString *cutShort)
    {
        try {
            LoadedSlide slide;
            slide.source = job.source;
            if (job.entry) {
                if (m_library.fileName() != job.input || !m_library.isOpen()) {
                    m_library.close();
                    m_library.setFileName(job.input);
                    if (!m_library.open(QIODevice::ReadOnly))
                        throwCommandError(job.input, QStringLiteral("it cannot be opened: %1").arg(m_library.errorString()));
                }
                loadLibraryEntry(m_library, job.source, *job.entry, slide, Bitmaps::Decoded);
            } else {
                QString why;
                if (!lv::readSlideFile(job.input, &slide.holder.slide, &why))
                    throwCommandError(job.input, why);
            }
            *cutShort = writeRendering(slide, m_settings, job.output, m_format);
            return true;
        } catch (const CommandError &e) {
            *line = e.subject.isEmpty() ? e.reason : e.subject + QStringLiteral(": ") + e.reason;
            return false;
        }
    }

private:
    const Settings &m_settings;
    const QByteArray m_format;
    QFile m_library;
};

// No picture goes over an input, and none replaces a file without --force:
// one line says how many would, before anything is drawn.
void refuseReplacingOutputs(const QCommandLineParser &parser, const QString &directory, const std::vector<Job> &jobs)
{
    QStringList outputs;
    for (const Job &job : jobs) {
        refuseOverInputs(job.output, {job.input});
        outputs << job.output;
    }
    refuseReplacingOrFail(parser, directory, outputs);
}

int commandRenderMany(const QCommandLineParser &parser)
{
    // On some CPUs, virtual ones among them, Qt's AVX2 fill of a one-pixel
    // span (every pixel of a thin line is one) is about ten times slower than
    // its SSE2 fill, with the same pixels, and it gains little from a second
    // thread; running again costs a start-up, which many pictures repay
    // (bench/README.md, bench_render). One picture is drawn as Qt chose.
    runAgainWithSse2Drawing();
    const QString directory = parser.value(QStringLiteral("output"));
    if (directory.isEmpty())
        throwCommandError(QString(), QStringLiteral("no output directory given (-o DIR/)"));
    if (!isDirectoryPath(directory))
        throwCommandError(directory, QStringLiteral("several pictures are written into a directory: give -o DIR/"));
    const Settings settings = renderSettings(parser);
    const QString format = batchFormat(parser);
    const int threads = jobCount(parser);
    const std::vector<Job> jobs = batchJobs(parser, directory, format);
    refuseReplacingOutputs(parser, directory, jobs);
    if (!QDir().mkpath(directory))
        throwCommandError(directory, QStringLiteral("it cannot be created"));

    BatchReport report(int(jobs.size()));
    std::vector<char> written(jobs.size(), 0);
    std::atomic<size_t> next{0};
    const auto work = [&]() {
        JobRunner runner(settings, format.toLatin1());
        for (size_t i = next++; i < jobs.size(); i = next++) {
            QString line;
            QString cutShort;
            written[i] = runner.run(jobs[i], &line, &cutShort);
            if (written[i] && !cutShort.isEmpty() && !isQuiet())
                line = jobs[i].source + QStringLiteral(": ") + cutShort;
            report.done(line);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < qMin(threads, int(jobs.size())); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    report.finish();

    int failed = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (written[i])
            out() << jobs[i].output << '\n';
        else
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}

int commandRender(const QCommandLineParser &parser)
{
    return isBatch(parser) ? commandRenderMany(parser) : commandRenderOne(parser);
}

const QCommandLineOption kSizeOption(QStringLiteral("size"),
                                     QStringLiteral("Picture size, WxH, W or xH (a side not given follows the proportions; "
                                                    "default: 1024 wide; a bitmap's own size); at most 2^26 pixels."),
                                     QStringLiteral("WxH"));
const QCommandLineOption kBackgroundOption(QStringLiteral("background"),
                                           QStringLiteral("Picture background, a name, #rrggbb or transparent "
                                                          "(default: black; white for a PDF)."),
                                           QStringLiteral("COLOUR"));
const QCommandLineOption kScaleOption(QStringLiteral("scale"),
                                      QStringLiteral("DXF: drawing units to a slide dot (default: 1)."),
                                      QStringLiteral("UNITS"));
const QCommandLineOption kAllOption(QStringLiteral("all"), QStringLiteral("render: every entry of each library given."));

const Registration render(
    QStringLiteral("render"),
    {QStringLiteral("render SLIDE | LIBRARY NAME | - -o OUT.png|OUT.svg|- [--format FORMAT] [--size WxH|W|xH] "
                    "[--background COLOUR] [--force]\n"
                    "  render SLIDE | LIBRARY NAME | - -o OUT.pdf [--page A4|A3|letter|WxHmm] [--orientation portrait|landscape] "
                    "[--background COLOUR] [--force]\n"
                    "  render SLIDE | LIBRARY NAME | - -o OUT.dxf [--scale UNITS] [--force]\n"
                    "  render SLIDE... | LIBRARY NAME... | --all LIBRARY... -o DIR/ [--format png|svg|pdf|dxf|...] [-j N] [--force]"),
     QStringLiteral("draw a slide, or decode a bitmap entry, into a picture, a page of PDF or (a slide) a DXF drawing "
                    "(- reads the slide from standard input, -o - writes to standard output); or many into a directory"),
     commandRender,
     {kSizeOption, kBackgroundOption, pageOption(), orientationOption(QStringLiteral("from the slide's shape")), kScaleOption, formatOption(), encodingOption(), kAllOption,
      jobsOption(QStringLiteral("Pictures drawn at once")), forceOption()},
     {QStringLiteral("lvimages render house.slb DOOR -o door.png --size 800x600 --background white"),
      QStringLiteral("lvimages render house.slb DOOR -o door.dxf"),
      QStringLiteral("lvimages render plan.sld -o plan.pdf --page A3 --orientation landscape"),
      QStringLiteral("lvimages render --all house.slb -o pictures/ --format svg"),
      QStringLiteral("lvimages make plan.txt -o - | lvimages render - -o - --format svg > plan.svg")}});

} // namespace

} // namespace tool
