// lvimages add, replace, rename, move and delete on slide libraries and on
// image libraries: the listing each change leaves, the bytes of the entries it
// does not touch, an edit and its opposite giving back the file byte for byte
// (on slide libraries that carry what libraries in use do: zero padding after
// end records, a terminating entry at position 0, bytes before the first
// slide), the refusals that change nothing, and names in Big5.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "namewords.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::operator<<;

// A slide drawing one line at a height told by n: every entry differs.
QByteArray slideNumbered(int n, int padding = 0)
{
    // The line's height is n % 480 and its colour is n % 7 + 1, so colours run from 1 to 7. For n
    // = 3 the line is drawn at height 3 in colour 4. The padding zero bytes go after the slide's
    // end record, the way some slides in use carry them.
    return SlideBuilder(640, 480).vector(0, n % 480, 639, n % 480).colour(n % 7 + 1).end().build()
        + QByteArray(padding, '\0');
}

QByteArray png()
{
    // A 4 by 3 image filled with a single colour. It serves as a bitmap entry of the image library
    // and as a file a slide library must refuse.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 10));
    return encoded(image, "PNG");
}

QByteArray placeableMetafile()
{
    // Four leading bytes followed by 18 bytes of 0x01, 22 bytes in all. The image library stores
    // this with type 1, and the expected listings below show that type as "metafile".
    return QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(18, '\x01');
}

// Slide libraries as they are found in use: some slides carry zero padding
// after their end record, and the terminating entry holds 0, or the data
// start, or the directory is followed by bytes no entry claims.
enum class Shape { TerminatorAtZero, TerminatorAtDataStart, GapAfterDirectory };

QByteArray planLibrary(Shape shape)
{
    // Five slides, three of them padded after the end record: WALL by 13 bytes, ROOF by 128 and
    // STAIR by 3. Keeping these bytes is what the round trips test byte for byte.
    SlideLibraryBuilder builder;
    builder.slide("DOOR", slideNumbered(1))
        .slide("WALL", slideNumbered(2, 13))
        .slide("WINDOW", slideNumbered(3))
        .slide("ROOF", slideNumbered(4, 128))
        .slide("STAIR", slideNumbered(5, 3));
    // TerminatorAtDataStart touches neither branch, so it keeps whatever terminating position the
    // builder writes by default.
    if (shape == Shape::TerminatorAtZero)
        builder.terminatorPosition(0);
    // Forty zero bytes that no entry claims, placed between the directory and the first slide.
    if (shape == Shape::GapAfterDirectory)
        builder.gap(QByteArray(40, '\0'));
    return builder.build();
}

QByteArray iconsLibrary()
{
    // The types are 0, 2, 0 and 1, which the listings below show as bitmap, slide, bitmap and
    // metafile. "Dome" gets one byte more than "pic", so the two bitmaps never compare equal. Its
    // capital letter also lets the rows check case.
    return imageLibrary({{"pic", png(), 0}, {"door", slideNumbered(6), 2}, {"Dome", png() + "x", 0},
                         {"wall", placeableMetafile(), 1}},
                        "trailing");
}

// A library of a few hundred slides, as a drawing office keeps them.
QByteArray bigLibrary()
{
    // Three hundred generated ASCII names. Every fifth slide, at i = 0, 5, 10 and so on, gets 7
    // bytes of padding. The terminator is set at position 0, like the plan library.
    SlideLibraryBuilder builder;
    const QList<QByteArray> names = NameWords::asciiNames(300);
    for (int i = 0; i < names.size(); ++i)
        builder.slide(names[i], slideNumbered(i, i % 5 == 0 ? 7 : 0));
    return builder.terminatorPosition(0).build();
}

// A fixture that gives every test a scratch directory holding four input files. Each test then
// adds one library beside them.
class EditTool : public ScratchDirTest
{
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        // new.sld and other.sld hold different slides, and other.sld carries 9 bytes of padding.
        // An added or replaced entry therefore shows whether the tool stored the file's bytes
        // exactly.
        write(QStringLiteral("new.sld"), slideNumbered(40));
        write(QStringLiteral("other.sld"), slideNumbered(41, 9));
        write(QStringLiteral("pic.png"), png());
        // Text that no command may accept as a slide.
        write(QStringLiteral("notes.txt"), "plain text, not a slide\n");
    }

    // Runs lvimages in the directory, so that files are named as a person
    // names them.
    ToolResult run(const QStringList &arguments) const
    {
        // QProcess gets the arguments as a list and no shell sees them. Patterns such as "w*" or
        // "?O*" reach the tool as written, never expanded against the directory.
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(LVIMAGES_TOOL), arguments);
        ToolResult result;
        // After 60 seconds without an exit, or after a crash, the default ToolResult comes back.
        // No output is read into it.
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
            return result;
        result.status = tool.exitCode();
        result.out = tool.readAllStandardOutput();
        result.err = QString::fromUtf8(tool.readAllStandardError());
        return result;
    }

    // Name and type of every entry, one "NAME TYPE" a line, as list shows them.
    QString names(const QString &library) const
    {
        // The test fails here if list itself fails. The comparison that follows then works on
        // whatever output there was.
        const ToolResult listed = run({QStringLiteral("list"), library});
        EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
        QStringList lines;
        // Each line is split at tabs and only the first two columns are kept. "WALL\tslide\t..."
        // becomes "WALL slide". A line lacking a column gets an empty string from value(), not a
        // crash. Joining without a final newline matches the expected listings.
        for (const QString &line : QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList columns = line.split(QLatin1Char('\t'));
            lines << columns.value(0) + QLatin1Char(' ') + columns.value(1);
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Every file of the directory and its bytes.
    std::map<QString, QByteArray> files() const
    {
        std::map<QString, QByteArray> all;
        // Hidden and system files count too. A temporary file the tool leaves behind therefore
        // shows up in the count and in the comparison.
        for (const QFileInfo &info : QDir(m_dir.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            all[info.fileName()] = readTestFile(info.filePath());
        return all;
    }
};

// The bytes of every entry of a library, by stored name.
std::map<QByteArray, QByteArray> entryBytes(const QString &library)
{
    std::map<QByteArray, QByteArray> bytes;
    QFile file(library);
    lv::LibraryListing listing;
    QString why;
    // Names are read with automatic encoding, so an image library, a slide library and a Big5
    // library can all be read the same way. If the file will not open or will not parse, the test
    // fails and the map comes back empty.
    if (!file.open(QIODevice::ReadOnly) || !takeResult(lv::readLibraryListing(file, lv::NameEncoding::automatic(), &why), &listing)) {
        ADD_FAILURE() << library.toStdString() << ": " << why.toStdString();
        return bytes;
    }
    for (const lv::LibraryEntry &entry : listing.entries)
        EXPECT_TRUE(takeResult(lv::readLibraryEntryBytes(file, entry, &why), &bytes[entry.name])) << why.toStdString();
    return bytes;
}

QStringList words(const char *line)
{
    // Splitting at spaces means no argument in the tables can hold a space. Repeated spaces do not
    // make empty arguments.
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// ---------------------------------------------------------------------------
// What each command leaves

struct ChangeRow {
    // Also used to name the test instance.
    const char *name;
    const char *library; // plan.slb (TerminatorAtZero) or icons.ilb
    // Split into arguments by words(), then run in the scratch directory.
    const char *command;
    const char *listing;  // "NAME TYPE" lines
    const char *changed;  // the entry whose bytes are new, or null
    const char *newBytes; // the file they come from
    const char *out;      // standard output
    // When set, the changed entry must hold the bytes this entry had before the command. It must
    // not hold the bytes of a file.
    const char *renamedFrom = nullptr; // the changed entry's name before, its bytes kept
};

class Change : public EditTool, public ::testing::WithParamInterface<ChangeRow>
{
};

// The library is written, its entries' bytes are recorded, and the command runs. Then standard
// output and the listing must match the row exactly, and every entry is checked against where its
// bytes should come from.
TEST_P(Change, LeavesTheListingAndKeepsUntouchedEntriesByteForByte)
{
    const ChangeRow &row = GetParam();
    const QString library = path(QString::fromUtf8(row.library));
    // The suffix picks the library: ".slb" gets the plan library with its terminator at 0,
    // anything else gets the image library.
    writeTestFile(library, library.endsWith(QLatin1String(".slb")) ? planLibrary(Shape::TerminatorAtZero) : iconsLibrary());
    const std::map<QByteArray, QByteArray> before = entryBytes(library);

    const ToolResult result = run(words(row.command));
    EXPECT_EQ(result.err, QString());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(QString::fromUtf8(result.out), QString::fromUtf8(row.out));
    EXPECT_EQ(names(library), QString::fromUtf8(row.listing));

    const std::map<QByteArray, QByteArray> after = entryBytes(library);
    for (const auto &entry : after) {
        SCOPED_TRACE(entry.first.toStdString());
        // A rename keeps the entry's bytes. The new name must therefore carry the old name's bytes
        // from before.
        if (row.changed && entry.first == row.changed && row.renamedFrom) {
            ASSERT_EQ(before.count(row.renamedFrom), 1u);
            EXPECT_EQ(entry.second, before.at(row.renamedFrom));
        } else if (row.changed && entry.first == row.changed) {
            EXPECT_EQ(entry.second, readTestFile(path(QString::fromUtf8(row.newBytes))));
        } else {
            ASSERT_EQ(before.count(entry.first), 1u);
            EXPECT_EQ(entry.second, before.at(entry.first));
        }
    }
    // The four inputs from SetUp plus the library make 5 files.
    EXPECT_EQ(files().size(), 5u) << "a file was left beside the library";
}

// Slide libraries find names in any case and store new names in upper case: "wall" finds WALL and
// "porch" is stored as PORCH. Image libraries keep the case given. A pattern moves its matches
// together and in order. For "w*" to 4, WALL and WINDOW are taken out, leaving DOOR ROOF STAIR,
// and both go in at 4. For "*R" only DOOR and STAIR end in R. For "?O*", DOOR and ROOF have O
// second, and delete prints each removed name on its own line.
const ChangeRow kChanges[] = {
    {"slides_add_last", "plan.slb", "add plan.slb porch new.sld",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide\nPORCH slide", "PORCH", "new.sld", ""},
    {"slides_add_at_a_position", "plan.slb", "add plan.slb PORCH new.sld --at 2",
     "DOOR slide\nPORCH slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide", "PORCH", "new.sld", ""},
    {"slides_add_first", "plan.slb", "add plan.slb PORCH new.sld --at 1",
     "PORCH slide\nDOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide", "PORCH", "new.sld", ""},
    {"slides_add_at_last", "plan.slb", "add plan.slb PORCH new.sld --at last",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide\nPORCH slide", "PORCH", "new.sld", ""},
    {"slides_add_replacing_in_place", "plan.slb", "add plan.slb wall other.sld --replace",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide", "WALL", "other.sld", ""},
    {"slides_add_replace_of_a_new_name_adds", "plan.slb", "add plan.slb PORCH new.sld --replace",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide\nPORCH slide", "PORCH", "new.sld", ""},
    {"slides_replace", "plan.slb", "replace plan.slb window other.sld",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide", "WINDOW", "other.sld", ""},
    {"slides_replace_by_position", "plan.slb", "replace plan.slb #5 other.sld",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide", "STAIR", "other.sld", ""},
    {"slides_rename_upper_cases", "plan.slb", "rename plan.slb roof roof-2",
     "DOOR slide\nWALL slide\nWINDOW slide\nROOF-2 slide\nSTAIR slide", "ROOF-2", nullptr, "", "ROOF"},
    {"slides_rename_exact_name", "plan.slb", "rename plan.slb =DOOR GATE",
     "GATE slide\nWALL slide\nWINDOW slide\nROOF slide\nSTAIR slide", "GATE", nullptr, "", "DOOR"},
    {"slides_move_to_the_front", "plan.slb", "move plan.slb stair 1",
     "STAIR slide\nDOOR slide\nWALL slide\nWINDOW slide\nROOF slide", nullptr, nullptr, ""},
    {"slides_move_last", "plan.slb", "move plan.slb #1 last",
     "WALL slide\nWINDOW slide\nROOF slide\nSTAIR slide\nDOOR slide", nullptr, nullptr, ""},
    {"slides_move_a_pattern_together", "plan.slb", "move plan.slb w* 4",
     "DOOR slide\nROOF slide\nSTAIR slide\nWALL slide\nWINDOW slide", nullptr, nullptr, ""},
    {"slides_move_a_pattern_first", "plan.slb", "move plan.slb *R 1",
     "DOOR slide\nSTAIR slide\nWALL slide\nWINDOW slide\nROOF slide", nullptr, nullptr, ""},
    {"slides_delete_any_case", "plan.slb", "delete plan.slb wall",
     "DOOR slide\nWINDOW slide\nROOF slide\nSTAIR slide", nullptr, nullptr, ""},
    {"slides_delete_a_pattern_lists_names", "plan.slb", "delete plan.slb ?O*",
     "WALL slide\nWINDOW slide\nSTAIR slide", nullptr, nullptr, "DOOR\nROOF\n"},
    {"images_add_last", "icons.ilb", "add icons.ilb gate new.sld",
     "pic bitmap\ndoor slide\nDome bitmap\nwall metafile\ngate slide", "gate", "new.sld", ""},
    {"images_add_at_a_position", "icons.ilb", "add icons.ilb gate new.sld --at 1",
     "gate slide\npic bitmap\ndoor slide\nDome bitmap\nwall metafile", "gate", "new.sld", ""},
    {"images_add_replacing_in_place", "icons.ilb", "add icons.ilb door other.sld --replace",
     "pic bitmap\ndoor slide\nDome bitmap\nwall metafile", "door", "other.sld", ""},
    {"images_replace_keeps_the_type", "icons.ilb", "replace icons.ilb Dome pic.png",
     "pic bitmap\ndoor slide\nDome bitmap\nwall metafile", "Dome", "pic.png", ""},
    {"images_replace_with_another_type", "icons.ilb", "replace icons.ilb wall new.sld --type slide",
     "pic bitmap\ndoor slide\nDome bitmap\nwall slide", "wall", "new.sld", ""},
    {"images_rename_keeps_case", "icons.ilb", "rename icons.ilb #3 Cupola",
     "pic bitmap\ndoor slide\nCupola bitmap\nwall metafile", "Cupola", nullptr, "", "Dome"},
    {"images_move", "icons.ilb", "move icons.ilb wall 2",
     "pic bitmap\nwall metafile\ndoor slide\nDome bitmap", nullptr, nullptr, ""},
    {"images_move_a_pattern", "icons.ilb", "move icons.ilb d* 1",
     "door slide\nDome bitmap\npic bitmap\nwall metafile", nullptr, nullptr, ""},
    {"images_delete_exact_case", "icons.ilb", "delete icons.ilb Dome",
     "pic bitmap\ndoor slide\nwall metafile", nullptr, nullptr, ""},
    {"images_delete_a_pattern_lists_names", "icons.ilb", "delete icons.ilb d*",
     "pic bitmap\nwall metafile", nullptr, nullptr, "door\nDome\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Change, ::testing::ValuesIn(kChanges), lvtest::RowName());

// ---------------------------------------------------------------------------
// An edit and its opposite

struct RoundTripRow {
    // Also used to name the test instance.
    const char *name;
    const char *library;
    // Makes the starting file afresh for each run. The plain functions below convert to it.
    std::function<QByteArray()> bytes;
    // A command may use files that an earlier command extracted into the directory.
    std::vector<const char *> commands; // run in order; the last gives back the file
};

class RoundTrip : public EditTool, public ::testing::WithParamInterface<RoundTripRow>
{
};

TEST_P(RoundTrip, GivesBackTheFileByteForByte)
{
    const RoundTripRow &row = GetParam();
    const QString library = path(QString::fromUtf8(row.library));
    const QByteArray original = row.bytes();
    writeTestFile(library, original);
    // Every command must succeed, or the test stops there.
    for (size_t i = 0; i < row.commands.size(); ++i) {
        SCOPED_TRACE(row.commands[i]);
        // Just before the last command, the file must differ from the original. A final equality
        // that comes only from the earlier commands having done nothing therefore does not pass.
        if (i + 1 == row.commands.size()) {
            ASSERT_NE(readTestFile(library), original) << "the edit changed nothing";
        }
        const ToolResult result = run(words(row.commands[i]));
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
    }
    // The whole file must come back, so padding, the terminator's value and any gap must be kept,
    // as well as the entries.
    EXPECT_EQ(readTestFile(library), original);
}

QByteArray plan()
{
    return planLibrary(Shape::TerminatorAtZero);
}
QByteArray planAtDataStart()
{
    return planLibrary(Shape::TerminatorAtDataStart);
}
QByteArray planWithGap()
{
    return planLibrary(Shape::GapAfterDirectory);
}

// After "move W* 1" the order is WALL WINDOW DOOR ROOF STAIR, and "move DOOR 1" restores it.
// Deleting ROOF leaves DOOR WALL WINDOW STAIR, and adding it "--at 4" puts it back before STAIR.
// The extract steps write ROOF.sld, WALL.sld, CAR-15.sld or door.sld into the directory, and the
// last command of their row reads that file. The image row "move wall 1" gives wall pic door Dome,
// and "#1 last" puts wall back at the end.
const RoundTripRow kRoundTrips[] = {
    {"slides_add_then_delete", "plan.slb", plan, {"add plan.slb PORCH new.sld", "delete plan.slb PORCH"}},
    {"slides_delete_then_add_back_at_its_place", "plan.slb", plan,
     {"extract plan.slb ROOF -o .", "delete plan.slb ROOF", "add plan.slb ROOF ROOF.sld --at 4"}},
    {"slides_rename_and_back", "plan.slb", plan, {"rename plan.slb WALL PARTITION", "rename plan.slb PARTITION WALL"}},
    {"slides_move_and_back", "plan.slb", plan, {"move plan.slb W* 1", "move plan.slb DOOR 1"}},
    {"slides_replace_and_back", "plan.slb", plan,
     {"extract plan.slb ROOF -o .", "replace plan.slb ROOF other.sld", "replace plan.slb ROOF ROOF.sld"}},
    {"slides_add_replace_and_back", "plan.slb", plan,
     {"extract plan.slb WALL -o .", "add plan.slb WALL other.sld --replace", "add plan.slb WALL WALL.sld --replace"}},
    {"slides_terminator_at_data_start_add_then_delete", "plan.slb", planAtDataStart,
     {"add plan.slb PORCH new.sld --at 3", "delete plan.slb PORCH"}},
    {"slides_terminator_at_data_start_move_and_back", "plan.slb", planAtDataStart,
     {"move plan.slb #5 1", "move plan.slb #1 last"}},
    {"slides_gap_after_directory_add_then_delete", "plan.slb", planWithGap,
     {"add plan.slb PORCH new.sld --at 1", "delete plan.slb #1"}},
    {"slides_gap_after_directory_rename_and_back", "plan.slb", planWithGap,
     {"rename plan.slb #1 GATE", "rename plan.slb GATE DOOR"}},
    {"three_hundred_slides_move_a_pattern_and_back", "big.slb", bigLibrary,
     {"move big.slb *-11 1", "move big.slb *-11 101"}},
    {"three_hundred_slides_delete_then_add_back", "big.slb", bigLibrary,
     {"extract big.slb #150 -o .", "delete big.slb #150", "add big.slb CAR-15 CAR-15.sld --at 150"}},
    {"images_add_then_delete", "icons.ilb", iconsLibrary, {"add icons.ilb gate new.sld --at 2", "delete icons.ilb gate"}},
    {"images_rename_and_back", "icons.ilb", iconsLibrary, {"rename icons.ilb Dome cupola", "rename icons.ilb cupola Dome"}},
    {"images_move_and_back", "icons.ilb", iconsLibrary, {"move icons.ilb wall 1", "move icons.ilb #1 last"}},
    {"images_replace_and_back", "icons.ilb", iconsLibrary,
     {"extract icons.ilb door -o .", "replace icons.ilb door other.sld", "replace icons.ilb door door.sld"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, RoundTrip, ::testing::ValuesIn(kRoundTrips), lvtest::RowName());

// ---------------------------------------------------------------------------
// Refusals

struct RefusalRow {
    const char *name;
    // Split into arguments by words().
    const char *command;
    // The exit code expected: 1 for a refused edit, 2 for an option the command does not take.
    int status;
    // The whole of standard error, without its newline.
    const char *line; // {d}: the directory
};

class Refusal : public EditTool, public ::testing::WithParamInterface<RefusalRow>
{
};

// Both libraries are written, so a command that names either of them is refused against real
// content.
TEST_P(Refusal, IsOneLineAndLeavesEveryFileAsItWas)
{
    write(QStringLiteral("plan.slb"), plan());
    write(QStringLiteral("icons.ilb"), iconsLibrary());
    const std::map<QString, QByteArray> before = files();
    const ToolResult result = run(words(GetParam().command));
    EXPECT_EQ(result.status, GetParam().status);
    // Standard error must hold exactly this one line, and standard output nothing.
    EXPECT_EQ(result.err, QString::fromUtf8(GetParam().line) + QLatin1Char('\n'));
    EXPECT_EQ(result.out, QByteArray());
    // Every file, the inputs included, must keep its exact bytes. A refusal may not write a
    // partial change.
    EXPECT_TRUE(files() == before) << "a file changed";
}

// Positions differ by command. add accepts one past the end, so 1 to 6 on five entries, while move
// stops at 5. "./plan.slb" is still seen as the library itself. Renaming DOOR to "wall" collides
// with WALL at #2 because slide names match in any case.
const RefusalRow kRefusals[] = {
    {"add_a_name_taken", "add plan.slb wall new.sld", 1,
     "lvimages: plan.slb: an entry named \"WALL\" is already there"},
    {"add_text_to_a_slide_library", "add plan.slb NOTES notes.txt", 1,
     "lvimages: notes.txt: it is not a slide: it is too short for a slide header (31 bytes) (a slide library holds "
     "slides only)"},
    {"add_a_picture_to_a_slide_library_forced", "add plan.slb PIC pic.png --force", 1,
     "lvimages: pic.png: it is not a slide: its test number is 0x963b, neither 0x1234 nor 0x3412 (a slide library "
     "holds slides only)"},
    {"add_a_bitmap_type_to_a_slide_library", "add plan.slb PIC pic.png --type bitmap", 1,
     "lvimages: --type: a slide library holds slides only, not \"bitmap\""},
    {"add_the_library_to_itself", "add plan.slb SELF plan.slb", 1,
     "lvimages: plan.slb: it is the input plan.slb; nothing is ever written over an input"},
    {"add_at_position_zero", "add plan.slb PORCH new.sld --at 0", 1,
     "lvimages: --at takes a position from 1, or last, not \"0\""},
    {"add_at_a_word", "add plan.slb PORCH new.sld --at first", 1,
     "lvimages: --at takes a position from 1, or last, not \"first\""},
    {"add_past_the_end", "add plan.slb PORCH new.sld --at 7", 1,
     "lvimages: plan.slb: it holds 5 entries: there is no position 7 (give 1 to 6, or last)"},
    {"add_to_an_image_library_at_a_position_past_the_end", "add icons.ilb gate new.sld --at 9", 1,
     "lvimages: icons.ilb: it holds 4 entries: there is no position 9 (give 1 to 5, or last)"},
    {"replace_an_unknown_entry", "replace plan.slb PORCH new.sld", 1,
     "lvimages: plan.slb: it holds no entry named \"PORCH\""},
    {"replace_a_position_out_of_range", "replace plan.slb #6 new.sld", 1,
     "lvimages: plan.slb: it has no entry #6: it holds 5"},
    {"replace_with_the_library_itself", "replace plan.slb DOOR ./plan.slb", 1,
     "lvimages: plan.slb: it is the input ./plan.slb; nothing is ever written over an input"},
    {"replace_with_a_bitmap_type_in_a_slide_library", "replace plan.slb DOOR pic.png --type bitmap", 1,
     "lvimages: --type: a slide library holds slides only, not \"bitmap\""},
    {"replace_with_text", "replace plan.slb DOOR notes.txt", 1,
     "lvimages: notes.txt: it is not a slide: it is too short for a slide header (31 bytes) (a slide library holds "
     "slides only)"},
    {"replace_an_image_entry_with_another_kind", "replace icons.ilb pic new.sld", 1,
     "lvimages: new.sld: it is not a bitmap: no picture format Qt reads recognises it (--force stores it as bitmap "
     "all the same)"},
    {"rename_an_unknown_entry", "rename plan.slb PORCH GATE", 1, "lvimages: plan.slb: it holds no entry named \"PORCH\""},
    {"rename_to_a_name_taken", "rename plan.slb DOOR wall", 1,
     "lvimages: plan.slb: entry #2 is named \"WALL\" already"},
    {"rename_without_a_new_name", "rename plan.slb DOOR", 1, "lvimages: expected LIBRARY NAME NEWNAME"},
    {"move_an_unknown_entry", "move plan.slb PORCH 1", 1, "lvimages: plan.slb: it holds no entry named \"PORCH\""},
    {"move_a_pattern_matching_nothing", "move plan.slb X* 1", 1,
     "lvimages: plan.slb: no entry's name matches \"X*\""},
    {"move_to_position_zero", "move plan.slb DOOR 0", 1,
     "lvimages: POSITION takes a position from 1, or last, not \"0\""},
    {"move_past_the_end", "move plan.slb DOOR 6", 1,
     "lvimages: plan.slb: it holds 5 entries: there is no position 6 (give 1 to 5, or last)"},
    {"delete_an_unknown_entry", "delete plan.slb PORCH", 1, "lvimages: plan.slb: it holds no entry named \"PORCH\""},
    {"delete_a_position_out_of_range", "delete plan.slb #9", 1, "lvimages: plan.slb: it has no entry #9: it holds 5"},
    {"delete_a_pattern_matching_nothing", "delete plan.slb X*", 1,
     "lvimages: plan.slb: no entry's name matches \"X*\""},
    {"an_option_the_command_does_not_take", "rename plan.slb DOOR GATE --at 2", 2,
     "lvimages: rename does not take --at (see lvimages --help)"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Refusal, ::testing::ValuesIn(kRefusals), lvtest::RowName());

// ---------------------------------------------------------------------------
// Help

class Help : public EditTool, public ::testing::WithParamInterface<const char *>
{
};

// Each command shows its usage and examples, both ways of asking.
TEST_P(Help, ShowsUsageAndExamples)
{
    // Both "help CMD" and "CMD --help" must print the same kind of text to standard output, with
    // exit code 0 and nothing on standard error.
    const QString command = QString::fromUtf8(GetParam());
    for (const QStringList &asked : {QStringList{QStringLiteral("help"), command},
                                     QStringList{command, QStringLiteral("--help")}}) {
        SCOPED_TRACE(asked.join(QLatin1Char(' ')).toStdString());
        const ToolResult result = run(asked);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, QString());
        const QString text = QString::fromUtf8(result.out);
        // The text must begin with the usage line and contain an Examples section whose first
        // example runs this command.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: lvimages %1 LIBRARY NAME").arg(command))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nExamples:\n  lvimages %1 ").arg(command))) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, Help, ::testing::Values("add", "replace", "rename", "move", "delete"),
                         lvtest::RowName());

// ---------------------------------------------------------------------------
// Names in Big5

QTextCodec *big5()
{
    // Encodes and decodes names the way a Big5 library stores them.
    return QTextCodec::codecForName("Big5");
}

struct Big5Row {
    const char *name;
    const char *library;
    // Builds the library from the twelve encoded words, one entry per word.
    std::function<QByteArray(const QList<QByteArray> &)> bytes;
};

class Big5Names : public EditTool, public ::testing::WithParamInterface<Big5Row>
{
};

// A library whose names are Big5 takes new names in Big5 without being told,
// and finds them back by name.
TEST_P(Big5Names, AreAddedRenamedAndFoundBack)
{
    // Twelve Traditional Chinese words, already encoded. Every name in the library starts out in
    // that encoding.
    const QList<QByteArray> stored = NameWords::encodedWords(NameWords::Language::TraditionalChinese, 12);
    const QString library = path(QString::fromUtf8(GetParam().library));
    writeTestFile(library, GetParam().bytes(stored));
    const QString brick = QString::fromUtf8("防火門");
    const QString renamed = QString::fromUtf8("雙開門");

    // The command gives a new name as Unicode and no encoding. The tool has to detect it from the
    // names already stored.
    ToolResult result = run({QStringLiteral("add"), library, brick, QStringLiteral("new.sld"), QStringLiteral("--at"),
                             QStringLiteral("2")});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), size_t(stored.size() + 1));
    // The new entry sits at index 1 (position 2), stored as Big5 bytes.
    EXPECT_EQ(listing.entries[1].name, big5()->fromUnicode(brick));

    // The old name has to be found by matching the Unicode argument against the Big5 names stored.
    result = run({QStringLiteral("rename"), library, brick, renamed});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    EXPECT_EQ(listing.entries[1].name, big5()->fromUnicode(renamed));

    // Dumping the renamed entry must print the same as dumping new.sld, so the bytes followed the
    // rename.
    result = run({QStringLiteral("dump"), library, renamed});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, run({QStringLiteral("dump"), QStringLiteral("new.sld")}).out);

    // A word of the library moved by name and deleted by pattern.
    const QString first = big5()->toUnicode(stored[0]);
    // The word is given in Unicode and must be found by name and moved to the end.
    result = run({QStringLiteral("move"), library, first, QStringLiteral("last")});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    EXPECT_EQ(listing.entries.back().name, stored[0]);
    // The pattern is the renamed name's first character followed by "*". Only the renamed entry
    // may match, and delete prints its name back in Unicode.
    result = run({QStringLiteral("delete"), library, renamed.left(1) + QStringLiteral("*")});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.out), renamed + QLatin1Char('\n'));
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    // Thirteen entries after the add, less the one deleted, leave twelve.
    EXPECT_EQ(listing.entries.size(), size_t(stored.size()));
}

const Big5Row kBig5Rows[] = {
    {"slide_library", "words.slb",
     [](const QList<QByteArray> &names) {
         // Names are stored as given, with no case change, so the Big5 bytes go in unaltered.
         SlideLibraryBuilder builder;
         for (int i = 0; i < names.size(); ++i)
             builder.slide(names[i], slideNumbered(i));
         return builder.build();
     }},
    {"image_library", "words.ilb",
     [](const QList<QByteArray> &names) {
         ImageLibraryBuilder builder;
         for (int i = 0; i < names.size(); ++i)
             builder.entry(names[i], 2, slideNumbered(i));
         return builder.build();
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, Big5Names, ::testing::ValuesIn(kBig5Rows), lvtest::RowName());

// A slide library's new names follow the build's rules: ASCII letters in
// upper case and no other character, cut between characters to 32 bytes,
// with a notice.
TEST_F(EditTool, SlideLibraryNamesAreUpperCasedAndCutBetweenCharacters)
{
    // Two one-character Big5 names are enough for automatic detection to store the new name in
    // Big5.
    const QString library = write(QStringLiteral("words.slb"),
                                  SlideLibraryBuilder()
                                      .slide(big5()->fromUnicode(QString::fromUtf8("門")), slideNumbered(1))
                                      .slide(big5()->fromUnicode(QString::fromUtf8("窗")), slideNumbered(2))
                                      .build());
    // 17 characters of two bytes after "ab": the field holds "AB" and 15.
    const QString longName = QStringLiteral("ab") + QString::fromUtf8("磚牆木地板大理石花崗岩混凝土草地碎石");
    // "ab" becomes "AB", 2 bytes. Fifteen characters of two bytes each bring the field to 32. A
    // sixteenth would make 34, so the cut falls between characters, never inside one.
    const ToolResult result = run({QStringLiteral("add"), library, longName, QStringLiteral("new.sld")});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // The cut succeeds with exit code 0, yet it still writes this notice to standard error, naming
    // both the given and the stored name.
    EXPECT_EQ(result.err, QStringLiteral("lvimages: %1: the name \"%2\" is cut to 32 bytes to fit the directory: it is "
                                         "stored as \"%3\"\n")
                              .arg(library, longName, QStringLiteral("AB") + longName.mid(2, 15)));
    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), 3u);
    // Added with no position, the entry goes last, at index 2 after the two entries already there.
    EXPECT_EQ(listing.entries[2].name, big5()->fromUnicode(QStringLiteral("AB") + longName.mid(2, 15)));
}

} // namespace
