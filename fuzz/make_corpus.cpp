// Writes the seeds of the fuzz targets into CORPUS/<target>/: the example
// slides, small slides of every record kind and every way a record can be
// cut short, and slide libraries and image libraries built with the format
// kit, whole and with the faults the readers must survive (lying positions
// and sizes, short directories, wrong headers, duplicate and long names).
// The two image library targets share fuzz_imagelib's seeds.
//   make_corpus SOURCE_DIR     writes SOURCE_DIR/fuzz/corpus
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "slidebuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

// Prints the reason with a "make_corpus:" prefix and exits with status 1. Because it never
// returns, callers go on after a failed check as if the step had worked: fileBytes reads only
// after its open succeeded.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "make_corpus: %s\n", qPrintable(why));
    std::exit(1);
}

// Every seed path is root/target/name, and main passes SOURCE_DIR/fuzz/corpus as the root.
class Corpus
{
public:
    explicit Corpus(const QString &root) : m_root(root) {}

    // Empties the seed folder of target, for a fresh set.
    void clear(const QString &target) const
    {
        QDir folder(m_root + QLatin1Char('/') + target);
        // removeRecursively also answers true for a folder that does not exist, so the first run
        // works. mkpath then recreates the folder with any missing parents.
        if (!folder.removeRecursively() || !QDir().mkpath(folder.path()))
            fail(QStringLiteral("cannot empty %1").arg(folder.path()));
    }

    // WriteOnly truncates, so a name written twice keeps only the last bytes. A failed open, a
    // short write or a failed flush ends the run.
    void put(const QString &target, const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_root + QLatin1Char('/') + target + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    }

private:
    QString m_root;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

// The bytes are taken by value, so the caller's array stays as it was. Replacing with.size() bytes
// by as many bytes overwrites in place without changing the length: an offset of 4 with two bytes
// changes bytes 4 and 5.
QByteArray patched(QByteArray bytes, int offset, const QByteArray &with)
{
    return bytes.replace(offset, with.size(), with);
}

// Slide texts of every record kind and of the ways data can end, by name.
const std::map<QString, QStringList> &recordTexts()
{
    // The map is built once, on the first call. Its keys are also the seed file names, and
    // std::map keeps them in name order. main joins each list with newlines into the text that
    // lv::slideFromText reads.
    static const std::map<QString, QStringList> texts = {
        {QStringLiteral("lines"), {"high 100 50", "vector 0 0 100 50", "offset 1 2 3 4", "endpoint -5 5", "end"}},
        {QStringLiteral("polygon"),
         {"high 100 100", "colour 1", "fill 0 -1", "fill 0 0", "fill 100 0", "fill 50 100", "fill 0 -1", "end"}},
        {QStringLiteral("bigpolygon"),
         {"high 10 10", "fill 0 -1", "fill 1 1", "fill 2 2", "fill 3 3", "fill 4 4", "fill 5 5", "fill 6 6",
          "fill 7 7", "fill 8 8", "fill 9 9", "fill 10 10", "fill 1 9", "fill 0 -1", "end"}},
        {QStringLiteral("colours"),
         {"high 20 20", "colour 0", "vector 0 0 20 20", "colour 7", "vector 0 20 20 0", "colour 255", "end low=7"}},
        {QStringLiteral("skipped"), {"high 30 30", "skip 0x8000", "skip 0xfaff", "vector 1 1 2 2", "end"}},
        {QStringLiteral("noend"), {"high 30 30", "vector 1 1 29 29", "endpoint 1 1", "bytes 00"}},
        {QStringLiteral("cutvector"), {"high 30 30", "words 0x0010 0x0020"}},
        {QStringLiteral("cutfill"), {"high 30 30", "fill 0 -1", "fill 5 5", "words 0xfd00 0x0001"}},
        {QStringLiteral("abandoned"), {"high 30 30", "vector 1 1 2 2", "offset 1 1 1 1"}},
        {QStringLiteral("lastbyte"), {"high 30 30", "vector 1 1 2 2", "bytes 07"}},
        {QStringLiteral("trailing"), {"high 30 30", "end", "bytes 01 02 03 04 05"}},
        {QStringLiteral("headeronly"), {"high 1 1"}},
        {QStringLiteral("zerodots"), {"high 0 0", "vector 0 0 10 10", "end"}},
        {QStringLiteral("far"),
         {"high 1 1", "vector 32767 65535 0 65535", "offset 127 127 -128 -128", "endpoint 127 -128", "end"}},
        {QStringLiteral("oddheader"),
         {"id \"\\x00\\xff quoted \\\"x\\\"\\t\"", "type 255", "level 0", "high 65535 1", "aspect 4294967295",
          "hardware-fill 65535", "vector 0 0 65535 1", "end"}},
    };
    return texts;
}

// The order name is first turned into a byte order, then the text into slide bytes. Either failure
// ends the run with the reader's reason, so a seed text the text form rejects stops everything
// instead of leaving a seed out.
QByteArray slideOf(const QString &text, const QString &order)
{
    QString why;
    const std::optional<lv::ByteOrder> byteOrder = lv::byteOrderFromName(order, &why);
    if (!byteOrder)
        fail(QStringLiteral("a seed text does not make a slide: %1").arg(why));
    const std::optional<QByteArray> bytes = lv::slideFromText(text, byteOrder, &why);
    if (!bytes)
        fail(QStringLiteral("a seed text does not make a slide: %1").arg(why));
    return *bytes;
}

// A picture of the slide in an image file format.
QByteArray pictureOf(const QByteArray &slideBytes, QSize size, const char *format)
{
    QBuffer slideBuffer;
    slideBuffer.setData(slideBytes);
    slideBuffer.open(QIODevice::ReadOnly);
    C_SLD holder;
    std::optional<lv::SlidePicture> picture;
    // A picture is rendered only when the slide reads back from offset 0. It is drawn at the given
    // size on black, and the holder keeps the read slide for the renderer.
    if (lv::readSlide(slideBuffer, 0, &holder.slide, nullptr))
        picture = lv::renderSlideImage(holder.slide, size, Qt::black, nullptr);
    // A drawing that is not whole counts as a failure, so only slides that draw completely can be
    // passed here. The callers pass polygon-little and lines-little.
    if (!picture || picture->drawing != lv::SlideDrawing::Whole)
        fail(QStringLiteral("a seed slide does not draw"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // format is a Qt image format name such as "PNG" or "BMP". buffer.data() then holds the
    // encoded file.
    if (!picture->image.save(&buffer, format))
        fail(QStringLiteral("cannot encode a picture as %1").arg(QLatin1String(format)));
    return buffer.data();
}

// The smallest placeable metafile header worth reading: key, handle, a
// 16 x 16 box at 1000 units per inch, no checksum.
QByteArray metafile()
{
    // The fields add up to 4+2+2+2+2+2+2+4+2 = 22 bytes, the size the metafile header type is held
    // to.
    return le32(0x9ac6cdd7) + le16(0) + le16(0) + le16(0) + le16(16) + le16(16) + le16(1000) + le32(0) + le16(0);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the application start without a display. A platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QGuiApplication removes the Qt options it recognises from argc and argv, so this check
    // counts only what is left after them.
    if (argc != 2)
        fail(QStringLiteral("usage: make_corpus SOURCE_DIR"));
    const QString source = QString::fromLocal8Bit(argv[1]);
    const Corpus corpus(source + QStringLiteral("/fuzz/corpus"));
    const QString slideTarget = QStringLiteral("fuzz_slide");
    const QString textTarget = QStringLiteral("fuzz_slidetext");
    const QString slideLibTarget = QStringLiteral("fuzz_slidelib");
    const QString imageLibTarget = QStringLiteral("fuzz_imagelib");
    // All four folders are emptied before anything is written. Seeds this program no longer makes
    // therefore do not linger, and each put writes into a folder that exists.
    for (const QString &target : {slideTarget, textTarget, slideLibTarget, imageLibTarget})
        corpus.clear(target);

    // Every record text and example in both byte orders, by "name-order".
    std::map<QString, QString> texts;
    // Each list becomes one text with a newline after every line: {"high 1 1"} gives "high 1 1\n".
    for (const auto &[name, lines] : recordTexts())
        texts[name] = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QStringList examples = QDir(source + QStringLiteral("/examples"))
                                     .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &example : examples) {
        // The *.txt filter also matches this build file, which is not a slide text.
        if (example == QLatin1String("CMakeLists.txt"))
            continue;
        const QByteArray text = fileBytes(source + QStringLiteral("/examples/") + example);
        // baseName stops at the first dot, so "floorplan.txt" becomes "floorplan". An example with
        // the same name as a record text would replace that text in the map.
        texts[QFileInfo(example).baseName()] = QString::fromUtf8(text);
    }
    std::map<QString, QByteArray> slides;
    for (const auto &[name, text] : texts) {
        for (const QString &order : {QStringLiteral("little"), QStringLiteral("big")}) {
            // Each text gives two slides, keyed and named like "lines-little" and "lines-big". The
            // later lookups use at(), which throws std::out_of_range if a named example such as
            // sailboat is missing from the examples folder.
            slides[name + QLatin1Char('-') + order] = slideOf(text, order);
            corpus.put(slideTarget, name + QLatin1Char('-') + order + QStringLiteral(".sld"),
                       slides[name + QLatin1Char('-') + order]);
        }
    }

    // Slides: besides those above, headers that are not slides.
    const QByteArray lines = slides.at(QStringLiteral("lines-little"));
    // The slide is cut one byte short of its header.
    corpus.put(slideTarget, QStringLiteral("short-header.sld"), lines.left(SlideFormat::kHeaderSize - 1));
    // Two zero bytes go over the test number field. The length stays the same, so only that field
    // differs from lines-little.
    corpus.put(slideTarget, QStringLiteral("wrong-test-number.sld"),
               patched(lines, SlideFormat::kTestNumberField, QByteArray(2, '\0')));

    // Text form: the record texts and the smaller examples (the colour wheel
    // is large enough to slow every mutation), and slides to dump.
    for (const auto &[name, text] : recordTexts())
        corpus.put(textTarget, name + QStringLiteral(".txt"), texts.at(name).toUtf8());
    for (const char *name : {"floorplan", "polygons", "sailboat"})
        corpus.put(textTarget, QLatin1String(name) + QStringLiteral(".txt"), texts.at(QLatin1String(name)).toUtf8());
    // These slides go to the text target under the same names they have in the slide target, for
    // example "cutfill-big.sld".
    for (const char *name : {"lines", "polygon", "abandoned", "cutfill", "trailing"}) {
        for (const char *order : {"little", "big"}) {
            const QString slide = QStringLiteral("%1-%2").arg(QLatin1String(name), QLatin1String(order));
            corpus.put(textTarget, slide + QStringLiteral(".sld"), slides.at(slide));
        }
    }

    // Slide libraries, whole and with the faults of the format.
    const auto four = [&] {
        // Each call starts a fresh builder and returns it unbuilt. A fault set on one call's
        // builder does not reach the others, and callers apply a fault before build().
        return SlideLibraryBuilder()
            .slide("LINES", lines)
            .slide("POLYGON", slides.at(QStringLiteral("polygon-little")))
            .slide("COLOURS", slides.at(QStringLiteral("colours-little")))
            .slide("ABANDONED", slides.at(QStringLiteral("abandoned-little")));
    };
    // The whole four-slide library is built once and serves as the base for the patched and cut
    // variants.
    const QByteArray fourLibrary = four().build();
    const QByteArray far = slides.at(QStringLiteral("far-big"));
    // duplicate-names writes "LINES", padded to the name field, over the name of entry 1, so
    // entries 0 and 1 share a name. cut-in-directory keeps entries 0 and 1 whole and half of entry
    // 2. cut-in-slide stops 7 bytes past the header of the first slide. long-name uses a
    // 32-character name.
    const std::vector<std::pair<const char *, QByteArray>> slideLibraries = {
        {"four.slb", fourLibrary},
        {"one.slb", SlideLibraryBuilder().slide("FAR", far).build()},
        {"examples.slb",
         SlideLibraryBuilder()
             .slide("FLOORPLAN", slides.at(QStringLiteral("floorplan-little")))
             .slide("SAILBOAT", slides.at(QStringLiteral("sailboat-little")))
             .build()},
        {"lower-case-signature.slb", four().signature(SlideLibraryFormat::signature().toLower()).build()},
        {"no-terminator.slb", four().withoutTerminator().build()},
        {"positions-backwards.slb", four().position(1, SlideLibraryFormat::kHeaderSize).build()},
        {"position-past-end.slb", four().position(2, 0x7fffffff).build()},
        {"duplicate-names.slb",
         patched(fourLibrary, SlideLibraryFormat::entryAt(1), fixedField("LINES", SlideLibraryFormat::kNameSize))},
        {"cut-in-directory.slb", fourLibrary.left(SlideLibraryFormat::entryAt(2) + SlideLibraryFormat::kEntrySize / 2)},
        {"cut-in-slide.slb", fourLibrary.left(int(four().positionOf(0)) + SlideFormat::kHeaderSize + 7)},
        {"header-only.slb", fourLibrary.left(SlideLibraryFormat::kHeaderSize)},
        {"long-name.slb", SlideLibraryBuilder().slide("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", far).build()},
    };
    for (const auto &[name, bytes] : slideLibraries)
        corpus.put(slideLibTarget, QLatin1String(name), bytes);

    // Image libraries: one entry of each kind, then the faults of the format.
    struct Entry {
        QByteArray name;
        uint16_t type;
        QByteArray bytes;
        // Any negative value, as in the default, means the directory gives the true size. int64_t
        // holds 0xffffffff as well as -1.
        int64_t claimed = -1; // the size the directory gives, when it lies
    };
    // Entries of type 2 carry slide bytes, type 0 encoded pictures and type 1 the metafile header.
    // Types repeat, and "LINES" and "lines" differ only in letter case.
    const std::vector<Entry> kinds = {
        {"LINES", 2, lines},
        {"Picture", 0, pictureOf(slides.at(QStringLiteral("polygon-little")), QSize(6, 4), "PNG")},
        {"META", 1, metafile()},
        {"boat", 2, slides.at(QStringLiteral("sailboat-big"))},
        {"Bmp", 0, pictureOf(lines, QSize(5, 3), "BMP")},
        {"lines", 2, slides.at(QStringLiteral("abandoned-little"))},
    };
    // The builder is returned unbuilt so that callers can still set the count or magic, or cut the
    // directory, before build().
    const auto imageLibrary = [](const std::vector<Entry> &entries) {
        ImageLibraryBuilder builder;
        for (const Entry &entry : entries) {
            if (entry.claimed >= 0)
                builder.entryClaiming(entry.name, entry.type, uint32_t(entry.claimed), entry.bytes);
            else
                builder.entry(entry.name, entry.type, entry.bytes);
        }
        return builder;
    };
    // Each call copies kinds, applies the change to the one entry at index and builds, so the
    // variants never share a change. The index is not checked.
    const auto changed = [&](int index, const std::function<void(Entry &)> &change) {
        std::vector<Entry> entries = kinds;
        change(entries[size_t(index)]);
        return imageLibrary(entries).build();
    };
    // size-4g claims 0xffffffff bytes for entry 0, and size-past-end claims 0x10000 for entry 1.
    // The counts are 0x7fffffff, 0 and -1. name-unterminated fills the whole name field with 'N',
    // leaving no terminator. cutDirectoryAt is given one entry size plus half a name size.
    const std::vector<std::pair<const char *, QByteArray>> imageLibraries = {
        {"one-slide.ilb", imageLibrary({kinds.front()}).build()},
        {"kinds.ilb", imageLibrary(kinds).build()},
        {"size-4g.ilb", changed(0, [](Entry &entry) { entry.claimed = 0xffffffff; })},
        {"size-past-end.ilb", changed(1, [](Entry &entry) { entry.claimed = 0x10000; })},
        {"count-too-big.ilb", imageLibrary(kinds).count(0x7fffffff).build()},
        {"count-zero.ilb", imageLibrary(kinds).count(0).build()},
        {"count-negative.ilb", imageLibrary(kinds).count(-1).build()},
        {"type-7.ilb", changed(0, [](Entry &entry) { entry.type = 7; })},
        {"wrong-magic.ilb", imageLibrary(kinds).magic(ImageLibraryFormat::magic().toLower()).build()},
        {"name-unterminated.ilb",
         changed(0, [](Entry &entry) { entry.name = QByteArray(ImageLibraryFormat::kNameSize, 'N'); })},
        {"cut-in-directory.ilb",
         imageLibrary(kinds).cutDirectoryAt(ImageLibraryFormat::kEntrySize + ImageLibraryFormat::kNameSize / 2).build()},
        {"header-only.ilb", imageLibrary(kinds).cutDirectoryAt(0).build()},
    };
    for (const auto &[name, bytes] : imageLibraries)
        corpus.put(imageLibTarget, QLatin1String(name), bytes);

    for (const QString &target : {slideTarget, textTarget, slideLibTarget, imageLibTarget}) {
        // The folders are listed again from disk, so the totals show what put actually wrote.
        const QFileInfoList seeds = QDir(source + QStringLiteral("/fuzz/corpus/") + target).entryInfoList(QDir::Files);
        qint64 bytes = 0;
        for (const QFileInfo &seed : seeds)
            bytes += seed.size();
        std::printf("%s: %d seeds, %lld bytes\n", qPrintable(target), int(seeds.size()), bytes);
    }
    return 0;
}
