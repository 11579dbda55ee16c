// Telling slide libraries, image libraries and other files apart by their
// first bytes, through the host's two type queries and the core's.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// code is what both host queries return: 3 for an image library, 4 for a slide library and -1 for
// neither. The core's check maps these to its own kinds.
struct TypeCase {
    std::string name;
    QByteArray bytes;
    int code;
    qint64 positionAfter; // where the open-file query leaves the file
};

// Appends the bytes 01 00 00 00 after the given eight-byte head, then pads with 'x' up to size.
// size must be at least 12.
QByteArray versionOneAfter(const QByteArray &first8, int size)
{
    QByteArray bytes = first8 + QByteArray("\x01\x00\x00\x00", 4);
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

std::vector<TypeCase> typeCases()
{
    // Fifteen bytes are too short even with the image magic. Version one is accepted whatever the
    // first eight bytes hold, and version two is refused. A slide-library signature cut to 20 or
    // 30 bytes is refused, one in lower case is accepted, and a bare slide is neither.
    const QByteArray slideLibrary =
        SlideLibraryBuilder().slide("DOOR", SlideBuilder().vector(0, 0, 9, 9).end().build()).build();
    const QByteArray lowerCase = SlideLibraryFormat::signature().toLower() + QByteArray(7, '?');
    return {
        {"empty_file", QByteArray(), -1, 0},
        {"fifteen_bytes", versionOneAfter(ImageLibraryFormat::magicText(), 15), -1, 15},
        {"version_one_whatever_the_magic", versionOneAfter("whatever", 16), 3, 16},
        {"image_library_as_written", ImageLibraryBuilder().entry("A", 2, "xyz").build(), 3, 16},
        {"version_two", ImageLibraryBuilder().version(2).entry("A", 2, "xyz").build(), -1, 32},
        {"signature_in_twenty_bytes", slideLibrary.left(20), -1, 20},
        {"signature_in_thirty_bytes", slideLibrary.left(30), -1, 30},
        {"signature_in_lower_case", lowerCase, 4, 32},
        {"slide_library_as_written", slideLibrary, 4, 32},
        {"slide_file", SlideBuilder().vector(0, 0, 9, 9).end().build(), -1, 32},
    };
}

// Each row's bytes are written to file.slb in a fresh temporary directory.
class LibraryType : public ::testing::TestWithParam<TypeCase>
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("file.slb"));
        writeTestFile(m_path, GetParam().bytes);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_P(LibraryType, OpenFileQuery)
{
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The query rewinds by itself: where the file stood does not matter.
    file.seek(qMin<qint64>(5, file.size()));
    EXPECT_EQ(LVLB_GetLibraryTypeHandle(&file), GetParam().code);
    // The query leaves the file where its reading stopped: 16 bytes into an image library, 32 into
    // most other rows, or the end of a shorter file.
    EXPECT_EQ(file.pos(), GetParam().positionAfter);
    EXPECT_TRUE(file.isOpen());
}

TEST_P(LibraryType, ByNameQuery)
{
    EXPECT_EQ(LVLB_GetLibraryType(CLvString(m_path)), GetParam().code);
}

TEST_P(LibraryType, CoreAgreesAndKeepsThePosition)
{
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Seeking to 3 first shows that the core puts the position back where it found it.
    const qint64 start = qMin<qint64>(3, file.size());
    file.seek(start);
    const lv::LibraryKind expected = GetParam().code == 3   ? lv::LibraryKind::ImageLibrary
                                     : GetParam().code == 4 ? lv::LibraryKind::SlideLibrary
                                                            : lv::LibraryKind::Neither;
    EXPECT_EQ(lv::libraryKind(file), expected);
    EXPECT_EQ(file.pos(), start);
}

INSTANTIATE_TEST_SUITE_P(Rows, LibraryType, ::testing::ValuesIn(typeCases()),
                         lvtest::RowName());

TEST(LibraryTypeByName, NoFileGivesZero)
{
    QTemporaryDir dir;
    // An empty name and a missing file both give 0, not -1.
    EXPECT_EQ(LVLB_GetLibraryType(CLvString()), 0);
    EXPECT_EQ(LVLB_GetLibraryType(CLvString(dir.filePath(QStringLiteral("missing.slb")))), 0);
    // A directory cannot be opened for reading.
    EXPECT_EQ(LVLB_GetLibraryType(CLvString(dir.path())), 0);
}

TEST(LibraryTypeByName, NeitherArrivesAsAllOnesInSixteenBits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    writeTestFile(path, QByteArray(64, 'n'));
    // -1 seen through 16 bits arrives as 0xFFFF.
    const uint16_t code = static_cast<uint16_t>(LVLB_GetLibraryType(CLvString(path)));
    EXPECT_EQ(code, 0xFFFF);
    // A null handle gives -1.
    EXPECT_EQ(LVLB_GetLibraryTypeHandle(nullptr), -1);
}

} // namespace
