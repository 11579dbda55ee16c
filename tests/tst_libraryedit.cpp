// Changing libraries in place through the core: each change gives exactly the
// library the format kit builds for the result, whatever the old library
// carried that a fresh build would not (padding after end records, bytes
// between the directory and the first slide, a terminating entry at 0 or at
// the end of the file, no terminating entry at all); a change undone by its
// opposite gives back the original bytes; a refused change writes nothing.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "namewords.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// A slide of a few vectors, padded with zeros after its end record as some
// writers leave them.
QByteArray paddedSlide(int seed, int padding)
{
    SlideBuilder builder;
    // The vector count cycles with the seed, so members differ in length: seed 1 gives 4 vectors,
    // 2 gives 5, 3 gives 6, 4 gives 3. For seed 2 the first vector runs from (20, 0) to (498,
    // 300).
    for (int i = 0; i < 3 + seed % 4; ++i)
        builder.vector(seed * 10 + i, i, 500 - seed, 300 + i);
    // Zero padding 0 appends nothing, so a member such as WINDOW ends exactly at its end record.
    return builder.end().build() + QByteArray(padding, '\0');
}

// A slide under the name the library stores it by; the bytes are both the member's content and the
// file written to add it.
struct Member {
    QByteArray name;
    QByteArray bytes;
};

// Seven zero bytes follow DOOR's end record; a change must carry them over unchanged.
const Member kDoor{"DOOR", paddedSlide(1, 7)};
const Member kWindow{"WINDOW", paddedSlide(2, 0)};
// The last slide carries bytes after its end record that are not padding.
const Member kWall{"WALL", paddedSlide(3, 100) + QByteArray("left over by another program")};
// The slide that is added or swapped in by the rows below.
const Member kNew{"ROOF", paddedSlide(4, 3)};
// The length is given because the bytes hold NULs; built from the bare literal, the array would
// stop at the first zero and be empty.
const QByteArray kGap("\0\0GAP\0\0\0", 8);

// Where the directory's terminating entry points, one style per way a library can come to this
// code.
enum class Terminator {
    DataStart, // points at the first slide, as this library's build writes it
    Zero,      // 0, as other writers leave it
    FileEnd,   // the end of the file
    Missing,   // no terminating entry: the first slide follows the last entry
};

// Suffixes for the generated test names; the final empty return is reached only for a value
// outside the enum.
const char *terminatorName(Terminator terminator)
{
    switch (terminator) {
    case Terminator::DataStart:
        return "terminator_at_data";
    case Terminator::Zero:
        return "terminator_at_0";
    case Terminator::FileEnd:
        return "terminator_at_end";
    case Terminator::Missing:
        return "no_terminator";
    }
    return "";
}

// The library of members with the quirks of the style; a library that had
// no terminating entry gets one pointing at its data once changed.
QByteArray slideLibrary(const std::vector<Member> &members, Terminator terminator, bool withGap = true)
{
    SlideLibraryBuilder builder;
    for (const Member &member : members)
        builder.slide(member.name, member.bytes);
    // A gap needs a terminating entry before it: with none, the first slide follows the last
    // directory entry directly, so Missing never gets one.
    if (withGap && terminator != Terminator::Missing)
        builder.gap(kGap);
    switch (terminator) {
    case Terminator::DataStart:
        break;
    case Terminator::Zero:
        builder.terminatorPosition(0);
        break;
    case Terminator::FileEnd:
        // The library is built once to learn its length, and the terminator is set to that length.
        builder.terminatorPosition(uint32_t(builder.build().size()));
        break;
    case Terminator::Missing:
        builder.withoutTerminator();
        break;
    }
    return builder.build();
}

Terminator afterChange(Terminator terminator)
{
    // Only Missing changes style; the other three are expected to come out of a change as they
    // went in.
    return terminator == Terminator::Missing ? Terminator::DataStart : terminator;
}

lv::ChangeOptions latin1()
{
    // Every change here encodes names as windows-1252; the refusal for an unwritable name quotes
    // this codec's name.
    return {lv::NameCodec(QTextCodec::codecForName("windows-1252"))};
}

// Re-exports path and write publicly so the free lambdas in the row tables can create input files
// in the scratch directory.
class LibraryEdit : public ScratchDirTest
{
public:
    using ScratchDirTest::path;
    using ScratchDirTest::write;
    QString library() const { return path(QStringLiteral("plan.slb")); }
    // Writes the member's bytes to NAME.sld and returns that path, e.g. kNew becomes ROOF.sld.
    QString file(const Member &member) const { return write(QString::fromLatin1(member.name) + ".sld", member.bytes); }
};

// One change of the library [DOOR, WINDOW, WALL] and the members it leaves.
struct EditRow {
    const char *name;
    // Answers whether the change succeeded, leaving the reason in why when it did not.
    std::function<bool(LibraryEdit &test, QString *why)> change;
    // The members the library must hold afterwards, in order.
    std::vector<Member> after;
};

// Same bytes under another name, to describe results of renames and replacements.
Member named(const Member &member, const QByteArray &name)
{
    return {name, member.bytes};
}

// Positions count from 1, and 0 or a position past the end appends. Names are given in any case
// and stored upper case ("roof" becomes ROOF). "#N" picks by position, a pattern such as "W*"
// picks every match in library order, and "*" empties the library.
const EditRow kEdits[] = {
    {"add_at_end",
     [](LibraryEdit &t, QString *why) {
         return lv::addLibraryEntries(t.library(), {{"roof", t.file(kNew)}}, 0, latin1(), lv::ExistingName::Refused, why);
     },
     {kDoor, kWindow, kWall, kNew}},
    {"add_first",
     [](LibraryEdit &t, QString *why) {
         return lv::addLibraryEntries(t.library(), {{"ROOF", t.file(kNew)}}, 1, latin1(), lv::ExistingName::Refused, why);
     },
     {kNew, kDoor, kWindow, kWall}},
    {"add_two_at_2",
     [](LibraryEdit &t, QString *why) {
         // Both new entries go in at position 2 in the order given, so the result is DOOR, ROOF,
         // GATE, WINDOW, WALL.
         return lv::addLibraryEntries(t.library(), {{"roof", t.file(kNew)}, {"Gate", t.file(named(kDoor, "GATE"))}}, 2,
                                      latin1(), lv::ExistingName::Refused, why);
     },
     {kDoor, kNew, named(kDoor, "GATE"), kWindow, kWall}},
    {"add_past_the_end",
     [](LibraryEdit &t, QString *why) {
         // Position 99 in a three-entry library appends, just as 0 does.
         return lv::addLibraryEntries(t.library(), {{"roof", t.file(kNew)}}, 99, latin1(), lv::ExistingName::Refused, why);
     },
     {kDoor, kWindow, kWall, kNew}},
    {"add_existing_name_replaces",
     [](LibraryEdit &t, QString *why) {
         // Replaced gives WINDOW kNew's bytes but keeps it at its own place, the second, not at
         // the position 1 passed in.
         return lv::addLibraryEntries(t.library(), {{"window", t.file(kNew)}}, 1, latin1(), lv::ExistingName::Replaced, why);
     },
     {kDoor, named(kNew, "WINDOW"), kWall}},
    {"replace",
     [](LibraryEdit &t, QString *why) {
         // Replacing keeps the entry's name and place; only the bytes change.
         return lv::replaceLibraryEntry(t.library(), "door", t.file(kNew), std::nullopt, latin1(), why);
     },
     {named(kNew, "DOOR"), kWindow, kWall}},
    {"replace_last",
     [](LibraryEdit &t, QString *why) {
         // A position selector and an explicit Slide type are accepted for a slide library.
         return lv::replaceLibraryEntry(t.library(), "#3", t.file(kNew), lv::ImageType::Slide, latin1(), why);
     },
     {kDoor, kWindow, named(kNew, "WALL")}},
    {"delete_middle",
     [](LibraryEdit &t, QString *why) {
         std::vector<QByteArray> deleted;
         // The deletion answers the names removed, as the library stores them, which takeResult
         // unpacks into deleted.
         return takeResult(lv::deleteLibraryEntries(t.library(), "window", latin1(), why), &deleted)
                && deleted == std::vector<QByteArray>{"WINDOW"};
     },
     {kDoor, kWall}},
    {"delete_first",
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "#1", latin1(), why).has_value(); },
     {kWindow, kWall}},
    {"delete_pattern",
     [](LibraryEdit &t, QString *why) {
         std::vector<QByteArray> deleted;
         // The lower-case pattern matches both W names; they are reported in library order.
         return takeResult(lv::deleteLibraryEntries(t.library(), "w*", latin1(), why), &deleted)
                && deleted == std::vector<QByteArray>{"WINDOW", "WALL"};
     },
     {kDoor}},
    {"delete_all",
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "*", latin1(), why).has_value(); },
     {}},
    {"delete_several_in_one_change",
     [](LibraryEdit &t, QString *why) {
         std::vector<QByteArray> deleted;
         // Selectors are given WALL first, yet the names come back in library order, DOOR then
         // WALL, removed in a single change.
         return takeResult(lv::deleteLibraryEntries(t.library(), QStringList{"#3", "door"}, latin1(), why), &deleted)
                && deleted == std::vector<QByteArray>{"DOOR", "WALL"};
     },
     {kWindow}},
    {"rename",
     [](LibraryEdit &t, QString *why) { return lv::renameLibraryEntry(t.library(), "window", "Frame", latin1(), why); },
     {kDoor, named(kWindow, "FRAME"), kWall}},
    {"rename_to_32_bytes",
     [](LibraryEdit &t, QString *why) {
         // The 34-character name is upper-cased and cut to 32 bytes, so it ends in "DOO" and drops
         // "RS".
         return lv::renameLibraryEntry(t.library(), "=WALL", "north-elevation-with-the-new-doors", latin1(), why);
     },
     {kDoor, kWindow, named(kWall, "NORTH-ELEVATION-WITH-THE-NEW-DOO")}},
    {"move_last_first",
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "wall", 1, latin1(), why); },
     {kWall, kDoor, kWindow}},
    {"move_first_last",
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "#1", 3, latin1(), why); },
     {kWindow, kWall, kDoor}},
    {"move_pattern_first",
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "W*", 1, latin1(), why); },
     {kWindow, kWall, kDoor}},
};

// Each edit is crossed with each of the four terminator styles.
class Edits : public LibraryEdit, public ::testing::WithParamInterface<std::tuple<EditRow, Terminator>>
{
};

TEST_P(Edits, GiveTheLibraryTheKitBuildsForTheResult)
{
    const EditRow &row = std::get<0>(GetParam());
    const Terminator terminator = std::get<1>(GetParam());
    // The starting library always holds DOOR, WINDOW, WALL, with the gap when its style allows
    // one.
    writeTestFile(library(), slideLibrary({kDoor, kWindow, kWall}, terminator));
    QString why;
    ASSERT_TRUE(row.change(*this, &why)) << why.toStdString();
    // The expected bytes keep the gap whenever the original had a terminator, so bytes between
    // directory and first slide must survive every edit.
    const QByteArray expected = slideLibrary(row.after, afterChange(terminator), terminator != Terminator::Missing);
    EXPECT_TRUE(readTestFile(library()) == expected);
    // A successful change leaves no lock beside the library.
    EXPECT_FALSE(QFile::exists(library() + ".lock"));

    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library(), lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    ASSERT_EQ(listing.entries.size(), row.after.size());
    for (size_t i = 0; i < row.after.size(); ++i) {
        SCOPED_TRACE(row.after[i].name.toStdString());
        EXPECT_EQ(listing.entries[i].name, row.after[i].name);
        // Sizes must equal the whole member byte counts, padding and WALL's trailing text
        // included.
        EXPECT_EQ(listing.entries[i].size, row.after[i].bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(SlideLibrary, Edits,
                         ::testing::Combine(::testing::ValuesIn(kEdits),
                                            ::testing::Values(Terminator::DataStart, Terminator::Zero,
                                                              Terminator::FileEnd, Terminator::Missing)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + terminatorName(std::get<1>(info.param));
                         });

// A change and its opposite.
struct RoundTripRow {
    const char *name;
    // The first change, which must alter the file.
    std::function<bool(LibraryEdit &test, QString *why)> there;
    // The change that undoes it.
    std::function<bool(LibraryEdit &test, QString *why)> back;
};

const RoundTripRow kRoundTrips[] = {
    {"add_then_delete",
     [](LibraryEdit &t, QString *why) {
         // ROOF goes in at position 2 and is then deleted by name.
         return lv::addLibraryEntries(t.library(), {{"roof", t.file(kNew)}}, 2, latin1(), lv::ExistingName::Refused, why);
     },
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "ROOF", latin1(), why).has_value(); }},
    {"delete_then_add_back",
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "#2", latin1(), why).has_value(); },
     [](LibraryEdit &t, QString *why) {
         // WINDOW, deleted as "#2", is added back at 2 from its own bytes.
         return lv::addLibraryEntries(t.library(), {{"window", t.file(kWindow)}}, 2, latin1(), lv::ExistingName::Refused, why);
     }},
    {"delete_last_then_add_back",
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "wall", latin1(), why).has_value(); },
     [](LibraryEdit &t, QString *why) {
         // WALL is appended again with position 0; its trailing non-padding bytes must come back
         // intact for the bytes to match.
         return lv::addLibraryEntries(t.library(), {{"wall", t.file(kWall)}}, 0, latin1(), lv::ExistingName::Refused, why);
     }},
    {"rename_and_back",
     [](LibraryEdit &t, QString *why) { return lv::renameLibraryEntry(t.library(), "door", "gate", latin1(), why); },
     [](LibraryEdit &t, QString *why) { return lv::renameLibraryEntry(t.library(), "gate", "door", latin1(), why); }},
    {"move_and_back",
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "door", 3, latin1(), why); },
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "door", 1, latin1(), why); }},
    {"replace_and_back",
     [](LibraryEdit &t, QString *why) {
         return lv::replaceLibraryEntry(t.library(), "wall", t.file(kNew), std::nullopt, latin1(), why);
     },
     [](LibraryEdit &t, QString *why) {
         // Putting WALL's original bytes back must restore the library byte for byte.
         return lv::replaceLibraryEntry(t.library(), "wall", t.file(kWall), std::nullopt, latin1(), why);
     }},
};

// Missing is left out: after a change such a library gains a terminator, so its original bytes
// cannot come back.
class RoundTrips : public LibraryEdit, public ::testing::WithParamInterface<std::tuple<RoundTripRow, Terminator>>
{
};

TEST_P(RoundTrips, GiveBackTheOriginalBytes)
{
    const RoundTripRow &row = std::get<0>(GetParam());
    const QByteArray original = slideLibrary({kDoor, kWindow, kWall}, std::get<1>(GetParam()));
    writeTestFile(library(), original);
    QString why;
    ASSERT_TRUE(row.there(*this, &why)) << why.toStdString();
    // Proves the first change did something, so equality at the end shows the second undid it.
    ASSERT_TRUE(readTestFile(library()) != original);
    ASSERT_TRUE(row.back(*this, &why)) << why.toStdString();
    EXPECT_TRUE(readTestFile(library()) == original);
}

INSTANTIATE_TEST_SUITE_P(SlideLibrary, RoundTrips,
                         ::testing::Combine(::testing::ValuesIn(kRoundTrips),
                                            ::testing::Values(Terminator::DataStart, Terminator::Zero,
                                                              Terminator::FileEnd)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + terminatorName(std::get<1>(info.param));
                         });

// Refusals: the sentence, and not a byte written.
struct RefusalRow {
    const char *name;
    std::function<QByteArray()> library;
    std::function<bool(LibraryEdit &test, QString *why)> change;
    // Compared with startsWith, so a sentence that is only a prefix still matches.
    const char *sentence; // the whole reason, or its start where it ends with what the system says
};

QByteArray plainLibrary()
{
    // Terminator at 0 with the gap: a style that a rewrite must not silently normalise.
    return slideLibrary({kDoor, kWindow, kWall}, Terminator::Zero);
}

const RefusalRow kRefusals[] = {
    {"name_taken_in_another_case", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // "Window" and WINDOW collide because slide names are upper-cased before comparing.
         return lv::addLibraryEntries(t.library(), {{"Window", t.file(kNew)}}, 0, latin1(), lv::ExistingName::Refused, why);
     },
     "an entry named \"WINDOW\" is already there"},
    {"two_new_entries_of_one_name", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // "roof" and "ROOF" both become ROOF, so the two new entries clash with each other.
         return lv::addLibraryEntries(t.library(), {{"roof", t.file(kNew)}, {"ROOF", t.file(kDoor)}}, 0, latin1(),
                                      lv::ExistingName::Refused, why);
     },
     "two of the entries added would be stored as \"ROOF\""},
    {"not_a_slide", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // Only the start is fixed because the rest names the file and what is wrong with it.
         return lv::addLibraryEntries(t.library(), {{"roof", t.write("notes.txt", "just some notes")}}, 0, latin1(),
                                      lv::ExistingName::Refused, why);
     },
     "the file "},
    {"image_type_into_slide_library", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // Asking for a bitmap type is refused in a slide library even though the file is a slide.
         return lv::addLibraryEntries(t.library(), {{"roof", t.file(kNew), lv::ImageType::Bitmap}}, 0, latin1(),
                                      lv::ExistingName::Refused, why);
     },
     "a slide library holds slides only, not a bitmap"},
    {"the_library_as_its_own_slide", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // The library is offered as the replacement for one of its own entries.
         return lv::replaceLibraryEntry(t.library(), "door", t.library(), std::nullopt, latin1(), why);
     },
     "the file "},
    {"unknown_entry", plainLibrary,
     [](LibraryEdit &t, QString *why) { return lv::renameLibraryEntry(t.library(), "roof", "gate", latin1(), why); },
     "it holds no entry named \"roof\""},
    {"one_of_several_deletions_picks_nothing", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // One selector that matches nothing refuses the whole deletion; DOOR is not deleted
         // either.
         return lv::deleteLibraryEntries(t.library(), QStringList{"door", "roof"}, latin1(), why).has_value();
     },
     "it holds no entry named \"roof\""},
    {"no_such_position", plainLibrary,
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "#9", 1, latin1(), why); },
     "it has no entry #9: it holds 3"},
    {"position_0_for_a_move", plainLibrary,
     [](LibraryEdit &t, QString *why) { return lv::moveLibraryEntries(t.library(), "door", 0, latin1(), why); },
     "0 is no position: positions count from 1"},
    {"rename_onto_another_entry", plainLibrary,
     [](LibraryEdit &t, QString *why) { return lv::renameLibraryEntry(t.library(), "door", "wall", latin1(), why); },
     "entry #3 is named \"WALL\" already"},
    {"name_the_encoding_cannot_write", plainLibrary,
     [](LibraryEdit &t, QString *why) {
         // The character has no windows-1252 form, so the rename is refused rather than written
         // lossily.
         return lv::renameLibraryEntry(t.library(), "door", QString::fromUtf8("門"), latin1(), why);
     },
     "\"門\" cannot be written in windows-1252"},
    {"positions_going_backwards",
     [] {
         // Entry #1 is given position 40, which the refusal reports as the directory going
         // backwards.
         return SlideLibraryBuilder()
             .slide("DOOR", kDoor.bytes)
             .slide("WINDOW", kWindow.bytes)
             .slide("WALL", kWall.bytes)
             .position(1, 40)
             .build();
     },
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "wall", latin1(), why).has_value(); },
     "the positions of its directory go backwards at entry #1; it cannot be changed without losing bytes"},
    {"not_a_library", [] { return kDoor.bytes; },
     [](LibraryEdit &t, QString *why) { return lv::deleteLibraryEntries(t.library(), "door", latin1(), why).has_value(); },
     "it is neither a slide library nor an image library"},
};

class Refusals : public LibraryEdit, public ::testing::WithParamInterface<RefusalRow>
{
};

TEST_P(Refusals, WriteNothing)
{
    // Each row makes its own library, so not_a_library can start from a bare slide.
    const QByteArray before = GetParam().library();
    writeTestFile(library(), before);
    QString why;
    ASSERT_FALSE(GetParam().change(*this, &why));
    EXPECT_TRUE(why.startsWith(QString::fromUtf8(GetParam().sentence))) << why.toStdString();
    EXPECT_TRUE(readTestFile(library()) == before);
    // filter matches substrings, so any lock, temporary or other file whose name contains plan.slb
    // would show up beside it.
    EXPECT_EQ(QDir(path(".")).entryList(QDir::Files | QDir::Hidden).filter("plan.slb"), QStringList{"plan.slb"});
}

INSTANTIATE_TEST_SUITE_P(SlideLibrary, Refusals, ::testing::ValuesIn(kRefusals), lvtest::RowName());

// A library that a slide more would take past 4 GiB, where its 32-bit
// positions end: the file is sparse, so it costs no disk.
TEST_F(LibraryEdit, ALibraryPast4GiBIsRefusedBeforeAnythingIsWritten)
{
    // One member, no gap, terminator at the data.
    const QByteArray start = slideLibrary({kDoor}, Terminator::DataStart, false);
    writeTestFile(library(), start);
    QFile grown(library());
    // 0xffffffff - 10 is 4294967285 bytes; resizing past the written part leaves a sparse hole.
    ASSERT_TRUE(grown.resize(0xffffffffLL - 10));
    grown.close();
    QString why;
    // kNew is far more than 10 bytes, so one more slide cannot fit under 4 GiB.
    EXPECT_FALSE(lv::addLibraryEntries(library(), {{"roof", file(kNew)}}, 0, latin1(), lv::ExistingName::Refused, &why));
    EXPECT_TRUE(why.startsWith("it would be larger than 4 GiB")) << why.toStdString();
    // The size stays exactly as grown: nothing was appended or rewritten.
    EXPECT_EQ(QFileInfo(library()).size(), 0xffffffffLL - 10);
    EXPECT_EQ(QDir(path(".")).entryList(QDir::Files | QDir::Hidden).filter("plan.slb"), QStringList{"plan.slb"});
}

// Names in the library's own encoding: ASCII letters alone made upper case,
// the rest stored as the encoding writes it, found back by name.
TEST_F(LibraryEdit, Big5NamesAreAddedRenamedAndFoundBack)
{
    const lv::NameCodec big5(QTextCodec::codecForName("Big5"));
    // Four names already encoded in Big5.
    const QList<QByteArray> words = NameWords::encodedWords(NameWords::Language::TraditionalChinese, 4);
    writeTestFile(library(), SlideLibraryBuilder().slide(words[0], kDoor.bytes).slide(words[1], kWindow.bytes).build());
    // The added name mixes Big5 text with lower-case ASCII; only "door" is expected to be
    // upper-cased.
    const QString added = big5.codec()->toUnicode(words[2]) + "door";
    QString why;
    // Position 2 puts the new entry between the two existing ones.
    ASSERT_TRUE(lv::addLibraryEntries(library(), {{added, file(kNew)}}, 2, lv::ChangeOptions{big5}, lv::ExistingName::Refused, &why))
        << why.toStdString();
    // Renaming the first entry by its Big5 name checks that lookup works on encoded names.
    ASSERT_TRUE(lv::renameLibraryEntry(library(), big5.codec()->toUnicode(words[0]), big5.codec()->toUnicode(words[3]),
                                       lv::ChangeOptions{big5}, &why))
        << why.toStdString();

    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library(), lv::NameEncoding::codec(big5.codec()), &why), &listing));
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].name, words[3]);
    EXPECT_EQ(listing.entries[1].name, words[2] + "DOOR");
    EXPECT_EQ(listing.entries[2].name, words[1]);
    QFile opened(library());
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    lv::LibraryEntry entry;
    // Looked up with "Door" in mixed case, the entry stored as ...DOOR is still found.
    ASSERT_TRUE(takeResult(lv::locateLibraryEntry(opened, big5.codec()->toUnicode(words[2]) + "Door", lv::NameEncoding::codec(big5.codec()), &why), &entry))
        << why.toStdString();
    QByteArray bytes;
    ASSERT_TRUE(takeResult(lv::readLibraryEntryBytes(opened, entry, &why), &bytes));
    EXPECT_TRUE(bytes == kNew.bytes);
}

// Image libraries take the same changes: ordinals follow their entries'
// places, the reserved bytes and types of untouched entries stay, and bytes
// after the last block stay at the end.
ImageLibraryEntry imageEntry(const QByteArray &name, uint16_t type, const QByteArray &data, char reserved)
{
    // Six reserved bytes, all the given character, so each entry's reserved field is recognisable
    // after a change.
    return {name, data, type, QByteArray(6, reserved)};
}

const ImageLibraryEntry kLogo = imageEntry("logo", 0, QByteArray(300, 'L'), 'a');
const ImageLibraryEntry kNote = imageEntry("note", 1, QByteArray(120, 'N'), 'b');
const ImageLibraryEntry kPlan = imageEntry("plan", 2, paddedSlide(5, 2), 'c');
// Bytes after the last block; every change must keep them at the end.
const QByteArray kImageTrailing("trailing bytes");

struct ImageEditRow {
    const char *name;
    // Takes the library's path directly, as it is not the fixture's plan.slb.
    std::function<bool(LibraryEdit &test, const QString &library, QString *why)> change;
    std::vector<ImageLibraryEntry> after;
};

const ImageEditRow kImageEdits[] = {
    {"add_at_2",
     [](LibraryEdit &t, const QString &library, QString *why) {
         // Unlike slide libraries, the name keeps its case ("Icon"), and Bitmap is stored as type
         // 0.
         return lv::addLibraryEntries(library, {{"Icon", t.write("icon.png", "png bytes"), lv::ImageType::Bitmap}}, 2,
                                      latin1(), lv::ExistingName::Refused, why);
     },
     {kLogo, {"Icon", "png bytes", 0}, kNote, kPlan}},
    {"add_name_differing_in_case",
     [](LibraryEdit &t, const QString &library, QString *why) {
         // LOGO beside logo is no clash: image library names differ by case.
         return lv::addLibraryEntries(library, {{"LOGO", t.write("icon.png", "png"), lv::ImageType::Bitmap}}, 0,
                                      latin1(), lv::ExistingName::Refused, why);
     },
     {kLogo, kNote, kPlan, {"LOGO", "png", 0}}},
    {"replace_with_new_type",
     [](LibraryEdit &t, const QString &library, QString *why) {
         // The type becomes 0 for the bitmap while the entry keeps its reserved 'b' bytes.
         return lv::replaceLibraryEntry(library, "note", t.write("note.png", "now a picture"), lv::ImageType::Bitmap,
                                        latin1(), why);
     },
     {kLogo, imageEntry("note", 0, "now a picture", 'b'), kPlan}},
    {"delete_exact_name",
     [](LibraryEdit &, const QString &library, QString *why) {
         return lv::deleteLibraryEntries(library, "note", latin1(), why).has_value();
     },
     {kLogo, kPlan}},
    {"rename",
     [](LibraryEdit &, const QString &library, QString *why) {
         // The new name is kept as given, and the type 2 and reserved bytes stay.
         return lv::renameLibraryEntry(library, "#3", "Ground floor", latin1(), why);
     },
     {kLogo, kNote, imageEntry("Ground floor", 2, kPlan.data, 'c')}},
    {"move_last_first",
     [](LibraryEdit &, const QString &library, QString *why) {
         return lv::moveLibraryEntries(library, "plan", 1, latin1(), why);
     },
     {kPlan, kLogo, kNote}},
};

class ImageEdits : public LibraryEdit, public ::testing::WithParamInterface<ImageEditRow>
{
};

TEST_P(ImageEdits, GiveTheLibraryTheKitBuildsForTheResult)
{
    const QString images = path("images.ilb");
    writeTestFile(images, imageLibrary({kLogo, kNote, kPlan}, kImageTrailing));
    QString why;
    ASSERT_TRUE(GetParam().change(*this, images, &why)) << why.toStdString();
    EXPECT_TRUE(readTestFile(images) == imageLibrary(GetParam().after, kImageTrailing));
    // A successful image library change removes its backup and lock.
    EXPECT_FALSE(QFile::exists(path("images.bak")));
    EXPECT_FALSE(QFile::exists(images + ".lock"));
}

INSTANTIATE_TEST_SUITE_P(ImageLibrary, ImageEdits, ::testing::ValuesIn(kImageEdits), lvtest::RowName());

TEST_F(LibraryEdit, ImageLibraryRenameAndMoveUndoneGiveBackTheOriginal)
{
    const QString images = path("images.ilb");
    const QByteArray original = imageLibrary({kLogo, kNote, kPlan}, kImageTrailing);
    writeTestFile(images, original);
    QString why;
    // Logo goes last, note becomes memo; the reverse steps run in the opposite order.
    ASSERT_TRUE(lv::moveLibraryEntries(images, "logo", 3, latin1(), &why)) << why.toStdString();
    ASSERT_TRUE(lv::renameLibraryEntry(images, "note", "memo", latin1(), &why)) << why.toStdString();
    ASSERT_TRUE(readTestFile(images) != original);
    ASSERT_TRUE(lv::renameLibraryEntry(images, "memo", "note", latin1(), &why)) << why.toStdString();
    ASSERT_TRUE(lv::moveLibraryEntries(images, "logo", 1, latin1(), &why)) << why.toStdString();
    EXPECT_TRUE(readTestFile(images) == original);
}

// A library of hundreds of slides: moving the last to the front and back,
// and deleting a third of them by pattern, touch nothing else.
TEST_F(LibraryEdit, HundredsOfSlidesMoveAndGoWithoutTouchingTheRest)
{
    std::vector<Member> members;
    // Every third sheet, i divisible by 3, gets an X suffix: SHEET-000X, SHEET-001, SHEET-002,
    // SHEET-003X, ..., 117 of the 350.
    for (int i = 0; i < 350; ++i)
        members.push_back({QByteArray("SHEET-") + QByteArray::number(i).rightJustified(3, '0') + (i % 3 == 0 ? "X" : ""),
                           paddedSlide(i, i % 5)});
    const QByteArray original = slideLibrary(members, Terminator::Zero);
    writeTestFile(library(), original);
    QString why;
    // "#350" is SHEET-349; it goes to the front and then back to 350, which must give the original
    // bytes.
    ASSERT_TRUE(lv::moveLibraryEntries(library(), "#350", 1, latin1(), &why)) << why.toStdString();
    ASSERT_TRUE(lv::moveLibraryEntries(library(), "sheet-349", 350, latin1(), &why)) << why.toStdString();
    EXPECT_TRUE(readTestFile(library()) == original);

    std::vector<QByteArray> deleted;
    // The pattern matches exactly the 117 X names, in any case.
    ASSERT_TRUE(takeResult(lv::deleteLibraryEntries(library(), "sheet-*x", latin1(), &why), &deleted)) << why.toStdString();
    std::vector<Member> kept;
    for (const Member &member : members)
        (member.name.endsWith('X') ? deleted.erase(std::find(deleted.begin(), deleted.end(), member.name)), void()
                                   : kept.push_back(member));
    EXPECT_TRUE(deleted.empty());
    // The remaining 233 sheets must be exactly what a fresh build of them gives, terminator at 0
    // kept.
    EXPECT_TRUE(readTestFile(library()) == slideLibrary(kept, Terminator::Zero));
}

} // namespace
