// Every writer under I/O faults, one call at a time, as SQLite's ioerr tests
// do it: an operation runs once to count the file calls it makes, then once
// more for every call, on fresh files, with that one call coming up short or
// failing. After each run the operation has either failed, leaving every file
// as it was (the library's old bytes, no temporary file, no backup), or
// succeeded, leaving exactly the new library and nothing else. Qt repeats a
// read or write that moves fewer bytes than asked, so a short call may well
// end in success; a failing one usually does not.
#include "LvImagesCore.h"
#include "faultio.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// A directory's files by name and size, where a comparison fails.
void PrintTo(const std::map<QString, QByteArray> &files, std::ostream *out)
{
    for (const auto &file : files)
        *out << "\n  " << file.first.toStdString() << ": " << file.second.size() << " bytes";
}

namespace faultio {

void PrintTo(Fault fault, std::ostream *out)
{
    *out << (fault == Fault::Short ? "short" : "fail");
}

} // namespace faultio

namespace {

using lvtest::operator<<;

// Bytes that differ from block to block, so that a block moved to the wrong
// place or cut short shows.
QByteArray block(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + seed * 31 + 1);
    return bytes;
}

// A slide of exactly size bytes: vectors, an end record, then padding.
QByteArray slideOfSize(int size, int seed)
{
    SlideBuilder builder;
    int length = SlideFormat::kHeaderSize + 2;
    for (int i = 0; length + 8 <= size; ++i, length += 8)
        builder.vector(i % 1000, seed, 999 - i % 1000, 499);
    QByteArray bytes = builder.end().build();
    return bytes + QByteArray(size - bytes.size(), '\0');
}

// The sizes are chosen around the places where the writers and Qt cut data
// into pieces: Qt's 16 KiB write buffer, the slide writer's 64 KiB copy
// buffer and the image library writers' 1 MiB one. Every operation ends with
// a write small enough to wait in Qt's buffer until the file is committed.
const QByteArray kData = block(5000, 4);
const QByteArray kImages = ImageLibraryBuilder()
                               .entry("a", 0, block(10, 1))
                               .entry("b", 1, block(20000, 2))
                               .entry("c", 2, block((1 << 20) + 100, 3))
                               .build();
const QByteArray kImagesAdded = ImageLibraryBuilder()
                                    .entry("a", 0, block(10, 1))
                                    .entry("b", 1, block(20000, 2))
                                    .entry("c", 2, block((1 << 20) + 100, 3))
                                    .entry("d", 0, kData)
                                    .build();
const QByteArray kImagesDeleted = ImageLibraryBuilder()
                                      .entry("a", 0, block(10, 1))
                                      .entry("c", 2, block((1 << 20) + 100, 3))
                                      .build();
const QByteArray kImagesCreated = ImageLibraryBuilder().entry("d", 1, kData).build();

struct SlideFile {
    const char *fileName;
    QByteArray bytes;
};

const SlideFile kSlides[] = {
    {"wall.sld", slideOfSize(70000, 2)},
    {"roof.sld", slideOfSize(20000, 3)},
    {"door.sld", slideOfSize(100, 1)},
};
const QByteArray kOldSlideLibrary = SlideLibraryBuilder().slide("DOOR", slideOfSize(100, 1)).build();
const QByteArray kSlideLibrary = SlideLibraryBuilder()
                                     .slide("WALL", kSlides[0].bytes)
                                     .slide("ROOF", kSlides[1].bytes)
                                     .slide("DOOR", kSlides[2].bytes)
                                     .build();

// The slide library as the edits find it, and as each leaves it. The slides
// are large enough that copying them takes several pieces of Qt's buffer.
const QByteArray kEditedSlides = SlideLibraryBuilder()
                                     .slide("WALL", kSlides[0].bytes)
                                     .slide("ROOF", kSlides[1].bytes)
                                     .terminatorPosition(0)
                                     .build();
const QByteArray kSlidesAdded = SlideLibraryBuilder()
                                    .slide("WALL", kSlides[0].bytes)
                                    .slide("DOOR", kSlides[2].bytes)
                                    .slide("ROOF", kSlides[1].bytes)
                                    .terminatorPosition(0)
                                    .build();
const QByteArray kSlidesDeleted = SlideLibraryBuilder().slide("ROOF", kSlides[1].bytes).terminatorPosition(0).build();
const QByteArray kSlidesRenamed = SlideLibraryBuilder()
                                      .slide("WALL", kSlides[0].bytes)
                                      .slide("ATTIC", kSlides[1].bytes)
                                      .terminatorPosition(0)
                                      .build();
const QByteArray kSlidesMoved = SlideLibraryBuilder()
                                    .slide("ROOF", kSlides[1].bytes)
                                    .slide("WALL", kSlides[0].bytes)
                                    .terminatorPosition(0)
                                    .build();
const QByteArray kSlidesReplaced = SlideLibraryBuilder()
                                       .slide("WALL", kSlides[2].bytes)
                                       .slide("ROOF", kSlides[1].bytes)
                                       .terminatorPosition(0)
                                       .build();
const QByteArray kImagesMoved = ImageLibraryBuilder()
                                    .entry("c", 2, block((1 << 20) + 100, 3))
                                    .entry("a", 0, block(10, 1))
                                    .entry("b", 1, block(20000, 2))
                                    .build();

lv::ChangeOptions localeChange()
{
    return {lv::NameCodec(lv::localeEncoding())};
}

int reportNothing(int, QString, void *)
{
    return 0;
}

// One writer's operation on the files in dir. Rows for the core's functions
// also carry the reason for a failure; the host's entry points answer 1 or 0
// and nothing else.
struct WriterRow {
    const char *name;
    const char *library;
    QByteArray before; // null: there is no file at the library's path
    std::function<int(const QString &dir, QString *why)> run;
    QByteArray after;
    bool explains = true;
    bool hardLinks = true;
};

QString slidePaths(const QString &dir, QStringList *paths)
{
    for (const SlideFile &slide : kSlides)
        *paths << dir + QLatin1Char('/') + QLatin1String(slide.fileName);
    return dir + QStringLiteral("/plan.slb");
}

int addImage(const QString &dir, QString *why)
{
    return int(lv::addLibraryEntries(dir + QStringLiteral("/images.ilb"),
                                     {{QStringLiteral("d"), dir + QStringLiteral("/data.bin"), lv::ImageType::Bitmap}}, 0,
                                     localeChange(), lv::ExistingName::Refused, why));
}

int deleteImage(const QString &dir, QString *why)
{
    return int(lv::deleteLibraryEntries(dir + QStringLiteral("/images.ilb"), QStringLiteral("b"), localeChange(), why)
                   .has_value());
}

const WriterRow kWriters[] = {
    {"buildSlideLibrary", "plan.slb", kOldSlideLibrary,
     [](const QString &dir, QString *why) {
         QStringList files;
         const QString library = slidePaths(dir, &files);
         return int(lv::buildSlideLibrary(files, library, lv::ProgressSink(), why));
     },
     kSlideLibrary},
    {"createSlideLibrary", "plan.slb", kOldSlideLibrary,
     [](const QString &dir, QString *) {
         QStringList files;
         const QString library = slidePaths(dir, &files);
         return CLvImages::createSlideLibrary(files, library, reportNothing);
     },
     kSlideLibrary, false},
    {"addLibraryEntries_image", "images.ilb", kImages, addImage, kImagesAdded},
    {"LVLB_AddImageLib", "images.ilb", kImages,
     [](const QString &dir, QString *) {
         return CLvImages::LVLB_AddImageLib(dir + QStringLiteral("/images.ilb"), QStringLiteral("d"),
                                            dir + QStringLiteral("/data.bin"), 0);
     },
     kImagesAdded, false},
    // Where the file system has no hard links, the backup is a copy.
    {"addLibraryEntries_image_backup_copied", "images.ilb", kImages, addImage, kImagesAdded, true, false},
    {"deleteLibraryEntries_image", "images.ilb", kImages, deleteImage, kImagesDeleted},
    {"LVLB_DelImageLib", "images.ilb", kImages,
     [](const QString &dir, QString *) {
         return CLvImages::LVLB_DelImageLib(dir + QStringLiteral("/images.ilb"), QStringLiteral("b"));
     },
     kImagesDeleted, false},
    {"deleteLibraryEntries_image_backup_copied", "images.ilb", kImages, deleteImage, kImagesDeleted, true, false},
    {"deleteLibraryEntries_image_pattern", "images.ilb", kImages,
     [](const QString &dir, QString *why) {
         return int(lv::deleteLibraryEntries(dir + QStringLiteral("/images.ilb"), QStringLiteral("B*"), localeChange(), why).has_value());
     },
     kImagesDeleted},
    {"addLibraryEntries_slide", "plan.slb", kEditedSlides,
     [](const QString &dir, QString *why) {
         return int(lv::addLibraryEntries(dir + QStringLiteral("/plan.slb"), {{"door", dir + QStringLiteral("/door.sld")}}, 2,
                                          localeChange(), lv::ExistingName::Refused, why));
     },
     kSlidesAdded},
    {"deleteLibraryEntries_slide", "plan.slb", kEditedSlides,
     [](const QString &dir, QString *why) {
         return int(lv::deleteLibraryEntries(dir + QStringLiteral("/plan.slb"), "wall", localeChange(), why).has_value());
     },
     kSlidesDeleted},
    {"renameLibraryEntry_slide", "plan.slb", kEditedSlides,
     [](const QString &dir, QString *why) {
         return int(lv::renameLibraryEntry(dir + QStringLiteral("/plan.slb"), "roof", "attic", localeChange(), why));
     },
     kSlidesRenamed},
    {"moveLibraryEntries_slide", "plan.slb", kEditedSlides,
     [](const QString &dir, QString *why) {
         return int(lv::moveLibraryEntries(dir + QStringLiteral("/plan.slb"), "#2", 1, localeChange(), why));
     },
     kSlidesMoved},
    {"replaceLibraryEntry_slide", "plan.slb", kEditedSlides,
     [](const QString &dir, QString *why) {
         return int(lv::replaceLibraryEntry(dir + QStringLiteral("/plan.slb"), "wall", dir + QStringLiteral("/door.sld"),
                                            std::nullopt, localeChange(), why));
     },
     kSlidesReplaced},
    {"moveLibraryEntries_image", "images.ilb", kImages,
     [](const QString &dir, QString *why) {
         return int(lv::moveLibraryEntries(dir + QStringLiteral("/images.ilb"), "c", 1, localeChange(), why));
     },
     kImagesMoved},
    {"createImageLibrary", "new.ilb", QByteArray(),
     [](const QString &dir, QString *why) {
         return int(lv::createLibrary(dir + QStringLiteral("/new.ilb"), lv::LibraryKind::ImageLibrary,
                                      {{QStringLiteral("d"), dir + QStringLiteral("/data.bin"), lv::ImageType::Metafile}},
                                      localeChange(), why));
     },
     kImagesCreated},
};

const char *faultName(faultio::Fault fault)
{
    return fault == faultio::Fault::Short ? "short" : "fail";
}

// Every file in a directory with its bytes.
using Listing = std::map<QString, QByteArray>;

class FaultSweep : public ::testing::TestWithParam<std::tuple<WriterRow, faultio::Fault>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeTestFile(path("data.bin"), kData);
        for (const SlideFile &slide : kSlides)
            writeTestFile(path(slide.fileName), slide.bytes);
    }

    const WriterRow &row() const { return std::get<0>(GetParam()); }
    faultio::Fault fault() const { return std::get<1>(GetParam()); }
    QString dir() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    QString path(const char *fileName) const { return dir() + QLatin1Char('/') + QLatin1String(fileName); }

    // The library's path as the row starts from.
    void resetLibrary() const
    {
        if (row().before.isNull())
            QFile::remove(path(row().library));
        else
            writeTestFile(path(row().library), row().before);
    }

    Listing listing() const
    {
        Listing files;
        const QDir directory(dir());
        for (const QString &name : directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            files[name] = readTestFile(directory.filePath(name));
        return files;
    }

    struct Outcome {
        int result = 0;
        std::vector<faultio::Call> calls;
        bool fired = false;
    };

    // Runs the row's operation under plan.
    Outcome run(const faultio::Plan &plan, QString *why) const
    {
        why->clear();
        faultio::Session session(dir().toStdString(), plan);
        Outcome outcome;
        outcome.result = row().run(dir(), why);
        outcome.calls = session.calls();
        outcome.fired = session.fired();
        return outcome;
    }

private:
    QTemporaryDir m_dir;
};

std::string describe(int number, const faultio::Call &call)
{
    return "call " + std::to_string(number) + ": " + call.function + " on " + call.path;
}

TEST_P(FaultSweep, EveryCallFaultedLeavesTheOldLibraryOrTheNewOne)
{
    resetLibrary();
    const Listing before = listing();
    Listing after = before;
    after[QLatin1String(row().library)] = row().after;

    QString why;
    const Outcome unfaulted = run({0, fault(), row().hardLinks}, &why);
    ASSERT_EQ(unfaulted.result, 1) << why.toStdString();
    ASSERT_EQ(listing(), after);
    const std::vector<faultio::Call> &counted = unfaulted.calls;
    ASSERT_FALSE(counted.empty());

    int tried = 0, failed = 0, succeeded = 0;
    for (int number = 1; number <= int(counted.size()); ++number) {
        const faultio::Call &call = counted[size_t(number - 1)];
        if (fault() == faultio::Fault::Short && !call.transfer)
            continue;
        SCOPED_TRACE(describe(number, call));
        resetLibrary();
        const Outcome faulted = run({number, fault(), row().hardLinks}, &why);
        ++tried;
        // The same course up to the faulted call, or the sweep proves nothing.
        ASSERT_TRUE(faulted.fired);
        ASSERT_EQ(faulted.calls[size_t(number - 1)].function, call.function);
        const int result = faulted.result;
        if (result == 0) {
            ++failed;
            ASSERT_EQ(listing(), before);
            if (row().explains) {
                ASSERT_FALSE(why.isEmpty());
            }
        } else {
            ++succeeded;
            ASSERT_EQ(result, 1);
            ASSERT_EQ(listing(), after);
        }
    }
    EXPECT_GT(tried, 0);
    std::printf("%s/%s: %zu calls, %d faulted: %d failed and left the old files, %d succeeded with the new library\n",
                row().name, faultName(fault()), counted.size(), tried, failed, succeeded);
}

INSTANTIATE_TEST_SUITE_P(Writers, FaultSweep,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::Values(faultio::Fault::Short, faultio::Fault::Fail)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + faultName(std::get<1>(info.param));
                         });

} // namespace
