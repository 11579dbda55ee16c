// Many drawings at once, through the core (importDrawings,
// importDrawingsIntoLibrary) and through lvimages import: outcomes in the
// order given, one drawing that fails stopping none of the others, a
// library changed whole or not at all, and the tool's rules on what it
// writes.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

QByteArray svg(const QByteArray &body)
{
    // A 100 by 100 document whose viewBox matches its size, wrapped around the given body.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">" + body
           + "</svg>";
}

const QByteArray kLine = svg("<path d=\"M 10 10 L 90 90\" stroke=\"#ffffff\"/>");
const QByteArray kSquare = svg("<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"#ff0000\"/>");
const QByteArray kNotADrawing = "no drawing at all";
// The exact reason the core gives for kNotADrawing, compared both in outcomes and in the tool's
// message.
const char *kNotADrawingWhy = "it is neither a DXF drawing nor an SVG document";

class Import : public ScratchDirTest
{
protected:
    // The names listed in the library, in order.
    QStringList entryNames(const QString &library) const
    {
        QString why;
        lv::LibraryListing listing;
        // On failure the reason is recorded as a test failure and an empty list is returned, so
        // the comparisons that follow fail instead of crashing.
        if (!takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), &why), &listing)) {
            ADD_FAILURE() << why.toStdString();
            return {};
        }
        QStringList names;
        for (const lv::LibraryEntry &entry : listing.entries)
            names << listing.names.display(entry.name);
        return names;
    }
};

// ---------------------------------------------------------------------------
// The core

TEST_F(Import, ManyDrawingsComeBackInTheOrderGivenWhateverFinishesFirst)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << write(QStringLiteral("d%1.svg").arg(i), i == 5 ? kNotADrawing : i % 2 ? kLine : kSquare);
    std::vector<int> finished;
    std::set<std::thread::id> callers;
    const std::vector<lv::DrawingImport> outcomes =
        lv::importDrawings(paths, lv::ImportOptions(), 3, [&](const lv::DrawingImport &, int done, int total) {
            // Records the done count at each call. The expectation below requires one call per
            // drawing, the failed one included, counting 1 to 12 with no gaps or repeats.
            finished.push_back(done);
            EXPECT_EQ(total, 12);
            callers.insert(std::this_thread::get_id());
        });
    ASSERT_EQ(outcomes.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Outcomes line up with the paths by index, whatever order the work finished in.
        EXPECT_EQ(outcomes[size_t(i)].path, paths.at(i));
        EXPECT_EQ(outcomes[size_t(i)].imported.has_value(), i != 5);
    }
    // The failure is kept in the outcome's error instead of stopping the other eleven.
    EXPECT_EQ(outcomes[5].error, QString::fromUtf8(kNotADrawingWhy));
    EXPECT_EQ(finished, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Progress is told on the thread that asked, never on a worker.
    EXPECT_EQ(callers, std::set<std::thread::id>{std::this_thread::get_id()});
    // The same drawing makes the same slide on any thread.
    EXPECT_EQ(outcomes[1].imported->slide, outcomes[3].imported->slide);
}

TEST_F(Import, ANewLibraryIsBuiltWithTheBuildsNamesLeavingOutWhatFailed)
{
    const QStringList paths = {write(QStringLiteral("pump.svg"), kLine), write(QStringLiteral("broken.svg"), kNotADrawing),
                               write(QStringLiteral("Valve-2.svg"), kSquare)};
    const QString library = path(QStringLiteral("parts.slb"));
    QString why;
    std::vector<lv::DrawingImport> outcomes;
    ASSERT_TRUE(takeResult(lv::importDrawingsIntoLibrary(library, paths, lv::ImportOptions(),
                                                         {lv::NameCodec(lv::localeEncoding())},
                                                         lv::ExistingName::Refused, 2, lv::ImportProgress(), &why),
                           &outcomes))
        << why.toStdString();
    // broken.svg, in the middle, is not imported but does not stop the other two.
    EXPECT_FALSE(outcomes[1].imported);
    // Names come from the file names in upper case without the extension: pump.svg gives PUMP and
    // Valve-2.svg gives VALVE-2. broken.svg has no entry.
    EXPECT_EQ(entryNames(library), QStringList({QStringLiteral("PUMP"), QStringLiteral("VALVE-2")}));
    // Each entry is the slide its drawing makes on its own.
    QString alone;
    lv::ImportedSlide pump;
    ASSERT_TRUE(takeResult(lv::importDrawingFile(paths.at(0), lv::ImportOptions(), &alone), &pump));
    SlideStruct fetched{};
    ASSERT_TRUE(lv::fetchLibrarySlide(library, QStringLiteral("PUMP"), lv::NameEncoding::automatic(), &fetched, &why))
        << why.toStdString();
    // The entry's data must equal the stand-alone slide from byte 31 on.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(fetched.data), fetched.dataLength), pump.slide.mid(31));
    // Releases the data fetchLibrarySlide filled in.
    CLvImages::DestroySlideData(&fetched);
}

TEST_F(Import, AnExistingLibraryTakesAllInOneChangeOrNone)
{
    const QString library = path(QStringLiteral("parts.slb"));
    const QString pump = write(QStringLiteral("pump.svg"), kLine);
    const QString valve = write(QStringLiteral("valve.svg"), kSquare);
    const lv::ChangeOptions locale{lv::NameCodec(lv::localeEncoding())};
    QString why;
    ASSERT_TRUE(lv::importDrawingsIntoLibrary(library, {pump}, lv::ImportOptions(), locale, lv::ExistingName::Refused,
                                              1, lv::ImportProgress(), &why))
        << why.toStdString();
    // The library holding only PUMP, kept to show that the refused change leaves it byte for byte
    // as it was.
    const QByteArray before = readTestFile(library);

    // PUMP is there: refused, and VALVE does not go in either.
    EXPECT_FALSE(lv::importDrawingsIntoLibrary(library, {valve, pump}, lv::ImportOptions(), locale,
                                               lv::ExistingName::Refused, 1, lv::ImportProgress(), &why));
    EXPECT_EQ(why, QStringLiteral("an entry named \"PUMP\" is already there"));
    EXPECT_EQ(readTestFile(library), before);

    ASSERT_TRUE(lv::importDrawingsIntoLibrary(library, {valve, pump}, lv::ImportOptions(), locale,
                                              lv::ExistingName::Replaced, 1, lv::ImportProgress(), &why))
        << why.toStdString();
    // With Replaced, the batch goes through. PUMP keeps its place ahead of VALVE, though VALVE
    // came first in the list given.
    EXPECT_EQ(entryNames(library), QStringList({QStringLiteral("PUMP"), QStringLiteral("VALVE")}));
}

TEST_F(Import, ALibraryIsNotTouchedWhenNoDrawingCanBeMadeOrTwoTakeOneName)
{
    const QString library = path(QStringLiteral("parts.slb"));
    const lv::ChangeOptions locale{lv::NameCodec(lv::localeEncoding())};
    QString why;
    EXPECT_FALSE(lv::importDrawingsIntoLibrary(library, {write(QStringLiteral("a.svg"), kNotADrawing)},
                                               lv::ImportOptions(), locale, lv::ExistingName::Refused, 1,
                                               lv::ImportProgress(), &why));
    EXPECT_EQ(why, QStringLiteral("none of the drawings could be made"));
    // When no drawing can be made, not even an empty library is created.
    EXPECT_FALSE(QFileInfo::exists(library));

    // pump.svg and PUMP.svg (or another pump.svg) would both be PUMP: the
    // build refuses, and names the drawings, not the slides it was given.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("other")));
    const QString first = write(QStringLiteral("pump.svg"), kLine);
    // Two case variants, both of which give PUMP. A directory of its own lets the second pump.svg
    // exist beside the first.
    for (const QString &other : {QStringLiteral("other/PUMP.svg"), QStringLiteral("other/pump.svg")}) {
        const QString second = write(other, kSquare);
        EXPECT_FALSE(lv::importDrawingsIntoLibrary(library, {first, second}, lv::ImportOptions(), locale,
                                                   lv::ExistingName::Refused, 1, lv::ImportProgress(), &why));
        EXPECT_TRUE(why.contains(first) || why.contains(second)) << why.toStdString();
        // The message names drawing paths, not the intermediate .sld names.
        EXPECT_FALSE(why.contains(QStringLiteral(".sld"))) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(library));
    }
}

// ---------------------------------------------------------------------------
// The tool

TEST_F(Import, OneDrawingIsOneSlideWithItsReportOnRequest)
{
    const QString drawing = write(QStringLiteral("pump.svg"), kLine);
    const QString slide = path(QStringLiteral("pump.sld"));
    ToolResult run = runLvImages({QStringLiteral("import"), drawing, QStringLiteral("-o"), slide,
                                  QStringLiteral("--size"), QStringLiteral("600x400"), QStringLiteral("--json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(report.value(QStringLiteral("kind")).toString(), QStringLiteral("SVG"));
    // The report's slideBytes must equal the size of the file written.
    EXPECT_EQ(report.value(QStringLiteral("slideBytes")).toInt(), QFileInfo(slide).size());
    const lv::SlideHeader header = lv::slideHeader(slideFrom(readTestFile(slide))->slide);
    // --size 600x400 sets the slide's high X and Y to 600 and 400.
    EXPECT_EQ(header.highX, 600);
    EXPECT_EQ(header.highY, 400);

    // Not over a file that exists, without --force.
    run = runLvImages({QStringLiteral("import"), drawing, QStringLiteral("-o"), slide});
    // The second run targets the slide the first run wrote. Without --force it exits with 1, and
    // the message starts with the output's path.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("lvimages: %1: ").arg(slide))) << run.err.toStdString();
}

TEST_F(Import, ADirectoryGetsEverySlideThatCanBeMadeAndTheExitSaysOneFailed)
{
    const QStringList drawings = {write(QStringLiteral("pump.svg"), kLine), write(QStringLiteral("bad.svg"), kNotADrawing),
                                  write(QStringLiteral("valve.svg"), kSquare)};
    // The trailing slash asks for a directory. It does not exist yet, and the tool makes it.
    const QString directory = path(QStringLiteral("slides")) + QLatin1Char('/');
    const ToolResult run =
        runLvImages(QStringList{QStringLiteral("import")} + drawings + QStringList{QStringLiteral("-o"), directory});
    // Exit status 1 though two slides were written. The message names bad.svg with the core's
    // reason.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: %2\n").arg(drawings.at(1), QString::fromUtf8(kNotADrawingWhy)));
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("%1pump.sld\n%1valve.sld\n").arg(QDir::cleanPath(directory) + QLatin1Char('/')));
    EXPECT_EQ(QDir(directory).entryList(QDir::Files), QStringList({QStringLiteral("pump.sld"), QStringLiteral("valve.sld")}));
}

struct ToolRefusalRow {
    const char *name;
    QStringList arguments; // {in} is a drawing, {out} the scratch directory
    const char *line;
};

class ToolRefusal : public Import, public ::testing::WithParamInterface<ToolRefusalRow>
{
};

TEST_P(ToolRefusal, IsOneLineAndWritesNothing)
{
    const QString drawing = write(QStringLiteral("pump.svg"), kLine);
    QStringList arguments{QStringLiteral("import")};
    for (const QString &argument : GetParam().arguments)
        arguments << QString(argument).replace(QStringLiteral("{in}"), drawing).replace(QStringLiteral("{out}"), m_dir.path());
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const ToolResult run = runLvImages(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1\n").arg(QString::fromUtf8(GetParam().line)));
    // The scratch directory's entries must be the same after the refusal: no file or directory
    // made.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Each row breaks one rule of the import command line. The expected text follows "lvimages: " and
// ends the single line.
const ToolRefusalRow kToolRefusals[] = {
    {"two_drawings_into_one_file", {"{in}", "{in}", "-o", "{out}/x.sld"},
     "several slides are written into a directory: give -o DIR/ (or --library LIB.slb)"},
    {"output_and_library", {"{in}", "-o", "{out}/x.sld", "--library", "{out}/x.slb"}, "give -o or --library, not both"},
    {"size_without_height", {"{in}", "-o", "{out}/x.sld", "--size", "800"},
     "--size takes WIDTHxHEIGHT in dots, not \"800\""},
    {"window_of_three_numbers", {"{in}", "-o", "{out}/x.sld", "--window", "0,0,5"},
     "--window takes X0,Y0,X1,Y1, not \"0,0,5\""},
    {"colour_that_is_no_number", {"{in}", "-o", "{out}/x.sld", "--colour", "red"},
     "--colour takes a palette number, 0 to 255, not \"red\""},
    {"json_for_many", {"{in}", "{in}", "-o", "{out}/many/", "--json"}, "--json reports on one drawing at a time"},
    {"no_drawing", {"-o", "{out}/x.sld"}, "expected a drawing (DXF or SVG), or several"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ToolRefusal, ::testing::ValuesIn(kToolRefusals), lvtest::RowName());

} // namespace
