// Slides made from drawings, set against pictures of the same drawings drawn
// by other programs: ezdxf's drawing add-on for DXF, rsvg-convert for SVG
// (tests/data/drawings/make_references.py made them; the tests never run
// it). Each drawing is imported at its reference's size with its window and
// no margin, the slide is read back and drawn on black, and the two
// pictures are compared by where they draw, not by colour: the share of one
// picture's drawn pixels that lie within two pixels of a drawn pixel of the
// other, taken both ways. The fonts and the curve steps of three programs
// never agree pixel for pixel; a missing, misplaced or wrongly filled part
// of a drawing moves the shares far more than they do.
#include "namedrows.h"
#include "qtprinters.h"
#include "testhelpers.h"

#include "LvImagesCore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const QString kDrawingsDir = QStringLiteral(LVIMAGES_SOURCE_DIR "/tests/data/drawings");
const QString kReferencesDir = kDrawingsDir + QStringLiteral("/references");

// How far, in pixels either way, a drawn pixel may be from one of the other
// picture's and still count as matched: a line one program puts on one
// pixel row, another rounds to the next, and antialiasing spreads an edge by
// one more.
constexpr int kReach = 2;
// The least share of drawn pixels matched, both ways; text, drawn by each
// program with its own font machinery, matches less closely.
constexpr double kLeastShare = 0.95;
constexpr double kLeastShareWithText = 0.85;

struct FidelityRow {
    const char *name; // the reference's base name in references/
    // The kinds the import is known to leave undrawn, comma-separated, for
    // a drawing that leans on them: its report must name them, and its
    // picture falls short of the reference until they are drawn, which
    // this row then says, so that it joins the rows that match.
    const char *knownGap = nullptr;
};
using lvtest::operator<<;

// The SVG documents: QtSvg reads them now.
constexpr FidelityRow kSvgRows[] = {
    {"icons"},
    {"holes"},
    {"strokes"},
    {"dashes"},
    {"text"},
    {"transforms"},
    {"pin"},
    // QtSvg draws the clipped photo whole, the faded panel unfaded, the
    // arrow without its head, the hatched box empty and the shadow sharp.
    {"unsupported", "clipPath,filter,marker,mask,pattern"},
};

// The DXF drawings: one small file per entity kind in R12 (where R12 has
// the kind) and R2018, a few kinds in every version between, some in binary
// DXF, and real-shaped drawings. These the DXF reader draws as ezdxf does.
constexpr FidelityRow kDxfRows[] = {
    {"line_AC1009"},
    {"line_AC1032"},
    {"line_AC1009_binary"},
    {"line_AC1032_binary"},
    {"xline_AC1032"},
    {"ray_AC1032"},
    {"point_AC1009"},
    {"point_AC1032"},
    {"circle_AC1009"},
    {"circle_AC1032"},
    {"arc_AC1009"},
    {"arc_AC1032"},
    {"ellipse_AC1032"},
    {"lwpolyline_AC1015"},
    {"lwpolyline_AC1018"},
    {"lwpolyline_AC1021"},
    {"lwpolyline_AC1024"},
    {"lwpolyline_AC1027"},
    {"lwpolyline_AC1032"},
    {"polyline2d_AC1009"},
    {"polyline2d_AC1032"},
    {"polyline3d_AC1009"},
    {"polyline3d_AC1032"},
    {"solid_AC1009"},
    {"solid_AC1032"},
    {"trace_AC1009"},
    {"trace_AC1032"},
    {"3dface_AC1009"},
    {"3dface_AC1032"},
    {"insert_AC1009"},
    {"insert_AC1015"},
    {"insert_AC1018"},
    {"insert_AC1021"},
    {"insert_AC1024"},
    {"insert_AC1027"},
    {"insert_AC1032"},
    {"dimension_AC1009"},
    {"dimension_AC1032"},
    {"symbols_AC1009"},
    {"symbols_AC1032"},
    {"hatch_solid_AC1032"},
    {"hatch_solid_AC1032_binary"},
    {"hatch_pattern_AC1015"},
    {"hatch_pattern_AC1018"},
    {"hatch_pattern_AC1021"},
    {"hatch_pattern_AC1024"},
    {"hatch_pattern_AC1027"},
    {"hatch_pattern_AC1032"},
    {"hatch_gradient_AC1032"},
    {"spline_AC1032"},
    {"spline_AC1032_binary"},
    // The DXF import test's own drawings, files named with hyphens.
    {"line_circle_r12"},
    {"line_circle_r12_binary"},
    {"line_circle_r2000"},
    {"line_circle_r2000_binary"},
    // Text, drawn in the Hershey simplex fonts and installed fonts' outlines.
    {"mtext_AC1015"},
    {"mtext_AC1018"},
    {"mtext_AC1018_binary"},
    {"mtext_AC1021"},
    {"mtext_AC1024"},
    {"mtext_AC1027"},
    {"mtext_AC1032"},
    {"attrib_AC1009"},
    {"attrib_AC1032"},
    {"leader_AC1032"},
    {"handmade_AC1012"},
    {"handmade_AC1014"},
    {"floorplan_AC1032"},
    {"floorplan_AC1018_cp936"},
};

// The DXF drawings the reader does not draw as ezdxf does yet; each joins
// kDxfRows when it does. Not instantiated: every one of them fails now.
constexpr FidelityRow kDxfRowsAwaitingTheReader[] = {
    // Drawn in the Hershey simplex font, whose capitals are wider than the
    // DejaVu Sans ezdxf fills them in: the title runs two letters further
    // and its filled strokes are thicker than lines, so 0.84 of the
    // reference's pixels lie near ours (ours near it 0.94).
    {"text_AC1009"},
    {"text_AC1032"},
    {"text_AC1032_binary"},
    // The wipeout's frame is drawn although the drawing's WIPEOUTFRAME
    // variable is 0, and what it covers is not hidden (its note is TEXT).
    {"wipeout_AC1032"},
    // ezdxf's drawing add-on draws no IMAGE, not even the frame the reader
    // draws for one: this reference falls short of a CAD program's picture.
    {"image_AC1032"},
};

// What a reference's sidecar says: the drawing it is a picture of, the
// picture's size, the window shown (in drawing units; for SVG the view
// box's numbers) and whether text is drawn.
struct Reference {
    QString drawingPath;
    QSize size;
    QRectF window;
    bool text = false;
    QImage picture;
};

::testing::AssertionResult readReference(const QString &name, Reference *reference)
{
    QFile file(kReferencesDir + QLatin1Char('/') + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no sidecar " << file.fileName().toStdString();
    const QJsonObject sidecar = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray size = sidecar.value(QStringLiteral("size")).toArray();
    const QJsonArray window = sidecar.value(QStringLiteral("window")).toArray();
    if (size.size() != 2 || window.size() != 4 || !sidecar.value(QStringLiteral("text")).isBool())
        return ::testing::AssertionFailure() << "the sidecar " << file.fileName().toStdString()
                                             << " lacks its size, window or text flag";
    reference->drawingPath = kDrawingsDir + QLatin1Char('/') + sidecar.value(QStringLiteral("drawing")).toString();
    reference->size = QSize(size.at(0).toInt(), size.at(1).toInt());
    reference->window = QRectF(QPointF(window.at(0).toDouble(), window.at(1).toDouble()),
                               QPointF(window.at(2).toDouble(), window.at(3).toDouble()))
                            .normalized();
    reference->text = sidecar.value(QStringLiteral("text")).toBool();
    const QString picturePath = kReferencesDir + QLatin1Char('/') + name + QStringLiteral(".png");
    reference->picture = QImage(picturePath).convertToFormat(QImage::Format_RGB32);
    if (reference->picture.isNull())
        return ::testing::AssertionFailure() << "no reference picture " << picturePath.toStdString();
    if (reference->picture.size() != reference->size)
        return ::testing::AssertionFailure() << picturePath.toStdString() << " is not of the size its sidecar gives";
    return ::testing::AssertionSuccess();
}

// Which pixels differ from the background, black.
using Mask = std::vector<bool>;

Mask drawnPixels(const QImage &picture)
{
    Mask drawn(size_t(picture.width()) * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            drawn[size_t(y) * picture.width() + x] = (line[x] & 0xffffff) != 0;
    }
    return drawn;
}

// Which pixels have a drawn pixel within kReach either way, from a table of
// running sums, so that each pixel looks at its square in four reads.
Mask nearDrawn(const Mask &drawn, int width, int height)
{
    std::vector<int> sums(size_t(width + 1) * size_t(height + 1), 0);
    const auto at = [&](int x, int y) -> int & { return sums[size_t(y) * (width + 1) + x]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            at(x + 1, y + 1) = int(drawn[size_t(y) * width + x]) + at(x, y + 1) + at(x + 1, y) - at(x, y);
    Mask near(drawn.size());
    for (int y = 0; y < height; ++y) {
        const int y0 = std::max(y - kReach, 0), y1 = std::min(y + kReach + 1, height);
        for (int x = 0; x < width; ++x) {
            const int x0 = std::max(x - kReach, 0), x1 = std::min(x + kReach + 1, width);
            near[size_t(y) * width + x] = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) > 0;
        }
    }
    return near;
}

// The share of the drawn pixels that lie near a drawn pixel of the other
// picture; 0 when nothing is drawn, since a picture of nothing shows no
// fidelity.
double nearShare(const Mask &drawn, const Mask &otherNear)
{
    qint64 all = 0, matched = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (!drawn[i])
            continue;
        ++all;
        matched += otherNear[i];
    }
    return all == 0 ? 0.0 : double(matched) / double(all);
}

struct Comparison {
    double referenceNearOurs = 0; // of the reference's drawn pixels, the share we draw too
    double oursNearReference = 0; // of ours, the share the reference draws too
    QImage difference;            // grey where both draw, red the reference's alone, green ours alone
};

Comparison compare(const QImage &reference, const QImage &ours)
{
    const int width = reference.width(), height = reference.height();
    const Mask theirs = drawnPixels(reference), mine = drawnPixels(ours);
    const Mask nearTheirs = nearDrawn(theirs, width, height), nearMine = nearDrawn(mine, width, height);
    Comparison result;
    result.referenceNearOurs = nearShare(theirs, nearMine);
    result.oursNearReference = nearShare(mine, nearTheirs);
    result.difference = QImage(width, height, QImage::Format_RGB32);
    result.difference.fill(Qt::black);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (theirs[i] && !nearMine[i])
                result.difference.setPixel(x, y, qRgb(255, 60, 60));
            else if (mine[i] && !nearTheirs[i])
                result.difference.setPixel(x, y, qRgb(60, 255, 60));
            else if (theirs[i] || mine[i])
                result.difference.setPixel(x, y, qRgb(110, 110, 110));
        }
    return result;
}

// The reference, ours and their difference side by side in a folder that
// outlives the test, for a person to look at.
QString keepPictures(const QString &name, const QImage &reference, const QImage &ours, const QImage &difference)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lvimages-fidelity-XXXXXX"));
    dir.setAutoRemove(false);
    if (!dir.isValid())
        return QStringLiteral("(no folder to keep the pictures in)");
    const int gap = 8;
    QImage sideBySide(3 * reference.width() + 2 * gap, reference.height(), QImage::Format_RGB32);
    sideBySide.fill(qRgb(64, 64, 64));
    {
        QPainter painter(&sideBySide);
        painter.drawImage(0, 0, reference);
        painter.drawImage(reference.width() + gap, 0, ours);
        painter.drawImage(2 * (reference.width() + gap), 0, difference);
    }
    const QString base = dir.filePath(name);
    reference.save(base + QStringLiteral("-reference.png"));
    ours.save(base + QStringLiteral("-ours.png"));
    difference.save(base + QStringLiteral("-difference.png"));
    sideBySide.save(base + QStringLiteral("-side-by-side.png"));
    return base + QStringLiteral("-{reference,ours,difference,side-by-side}.png");
}

class DrawingFidelity : public ::testing::TestWithParam<FidelityRow>
{
};

TEST_P(DrawingFidelity, DrawsWhereTheOtherProgramDraws)
{
    const QString name = QString::fromUtf8(GetParam().name);
    Reference reference;
    ASSERT_TRUE(readReference(name, &reference));

    lv::ImportOptions options;
    options.size = reference.size;
    options.window = reference.window;
    options.margin = 0.0;
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(lv::importDrawingFile(reference.drawingPath, options, &why), &imported))
        << why.toStdString();
    QBuffer device(&imported.slide);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    C_SLD holder;
    ASSERT_TRUE(lv::readSlide(device, imported.slide.size(), &holder.slide, &why)) << why.toStdString();
    lv::SlidePicture drawn;
    ASSERT_TRUE(takeResult(lv::renderSlideImage(holder.slide, reference.size, Qt::black, &why), &drawn))
        << why.toStdString();
    ASSERT_EQ(drawn.drawing, lv::SlideDrawing::Whole);
    const QImage ours = drawn.image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ours.size(), reference.size);

    const Comparison result = compare(reference.picture, ours);
    const double least = reference.text ? kLeastShareWithText : kLeastShare;
    const bool matches = std::min(result.referenceNearOurs, result.oursNearReference) >= least;
    RecordProperty("referenceNearOurs", std::to_string(result.referenceNearOurs));
    RecordProperty("oursNearReference", std::to_string(result.oursNearReference));
    std::printf("fidelity %-26s reference near ours %.3f, ours near reference %.3f, least %.2f%s%s\n",
                GetParam().name, result.referenceNearOurs, result.oursNearReference, least,
                reference.text ? " (text)" : "", GetParam().knownGap ? " (known gap)" : "");

    if (const char *gap = GetParam().knownGap) {
        for (const QString &kind : QString::fromUtf8(gap).split(QLatin1Char(',')))
            EXPECT_EQ(imported.report.notDrawn.count(kind), 1u) << "the report does not name " << kind.toStdString();
        EXPECT_FALSE(matches) << name.toStdString() << " now draws as its reference: its gap is closed, "
                              << "and its row joins the rows that match";
        return;
    }
    if (!matches)
        ADD_FAILURE() << name.toStdString() << " draws apart from its reference: of the reference's drawn pixels "
                      << result.referenceNearOurs << " lie near ours, of ours " << result.oursNearReference
                      << " near the reference's, at least " << least << " wanted; pictures in "
                      << keepPictures(name, reference.picture, ours, result.difference).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Svg, DrawingFidelity, ::testing::ValuesIn(kSvgRows), lvtest::RowName());
INSTANTIATE_TEST_SUITE_P(Dxf, DrawingFidelity, ::testing::ValuesIn(kDxfRows), lvtest::RowName());

// The names in one set and not in the other, in order, as one line.
QString namesOnlyIn(const std::set<QString> &these, const std::set<QString> &those)
{
    QStringList only;
    for (const QString &name : these)
        if (!those.count(name))
            only << name;
    return only.join(QLatin1Char(' '));
}

QStringList filesIn(const QString &folder, const QStringList &patterns)
{
    return QDir(kDrawingsDir + QLatin1Char('/') + folder).entryList(patterns, QDir::Files, QDir::Name);
}

// Every drawing has a reference picture with its sidecar, and every
// reference a row in one of the tables, and the other way round: a drawing
// added without its reference or its row, or a reference left behind, shows
// here.
TEST(DrawingFidelityTables, CoverEveryDrawingAndReference)
{
    // A row's name is its test's name, which GoogleTest takes in letters,
    // digits and underscores only, and refuses otherwise when the table is
    // instantiated.
    const QRegularExpression testName(QStringLiteral("^[A-Za-z0-9_]+$"));
    std::set<QString> rows;
    const auto add = [&](const FidelityRow &row) {
        EXPECT_TRUE(testName.match(QString::fromUtf8(row.name)).hasMatch()) << row.name << " is no test name";
        EXPECT_TRUE(rows.insert(QString::fromUtf8(row.name)).second) << row.name << " twice";
    };
    for (const FidelityRow &row : kSvgRows)
        add(row);
    for (const FidelityRow &row : kDxfRows)
        add(row);
    for (const FidelityRow &row : kDxfRowsAwaitingTheReader)
        add(row);

    std::set<QString> references;
    for (const QString &file : filesIn(QStringLiteral("references"), {QStringLiteral("*.json")}))
        references.insert(QFileInfo(file).completeBaseName());
    EXPECT_EQ(namesOnlyIn(rows, references), QString()) << "rows without a reference";
    EXPECT_EQ(namesOnlyIn(references, rows), QString()) << "references without a row";

    std::set<QString> drawings;
    for (const QString &file : filesIn(QStringLiteral("dxf"), {QStringLiteral("*.dxf")}))
        drawings.insert(QStringLiteral("dxf/") + file);
    for (const QString &file : filesIn(QStringLiteral("svg"), {QStringLiteral("*.svg"), QStringLiteral("*.svgz")}))
        drawings.insert(QStringLiteral("svg/") + file);
    ASSERT_FALSE(drawings.empty());
    std::set<QString> pictured;
    for (const QString &name : references) {
        Reference reference;
        EXPECT_TRUE(readReference(name, &reference));
        EXPECT_TRUE(pictured.insert(QDir(kDrawingsDir).relativeFilePath(reference.drawingPath)).second)
            << reference.drawingPath.toStdString() << " has a second reference, " << name.toStdString();
    }
    EXPECT_EQ(namesOnlyIn(drawings, pictured), QString()) << "drawings without a reference";
    EXPECT_EQ(namesOnlyIn(pictured, drawings), QString()) << "references of no drawing";
}

// The comparison itself: a picture matches itself wholly, a line moved by
// two pixels still matches, one moved by three does not, and a part left
// out lowers only the share of the picture that has it.
TEST(DrawingFidelityComparison, CountsDrawnPixelsNearTheOther)
{
    const auto picture = [](const std::vector<QRect> &rects) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        for (const QRect &rect : rects)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    image.setPixel(x, y, qRgb(1, 0, 0)); // any colour but the background's is drawn
        return image;
    };
    const QImage line = picture({QRect(5, 10, 50, 1)});
    Comparison same = compare(line, line);
    EXPECT_EQ(same.referenceNearOurs, 1.0);
    EXPECT_EQ(same.oursNearReference, 1.0);

    Comparison nudged = compare(line, picture({QRect(5, 12, 50, 1)}));
    EXPECT_EQ(nudged.referenceNearOurs, 1.0);
    EXPECT_EQ(nudged.oursNearReference, 1.0);
    Comparison moved = compare(line, picture({QRect(5, 13, 50, 1)}));
    EXPECT_EQ(moved.referenceNearOurs, 0.0);
    EXPECT_EQ(moved.oursNearReference, 0.0);

    // The reference has a second line of 50 pixels that ours lacks.
    Comparison missing = compare(picture({QRect(5, 10, 50, 1), QRect(5, 30, 50, 1)}), line);
    EXPECT_DOUBLE_EQ(missing.referenceNearOurs, 0.5);
    EXPECT_EQ(missing.oursNearReference, 1.0);
    EXPECT_EQ(missing.difference.pixel(20, 30), qRgb(255, 60, 60));
    EXPECT_EQ(missing.difference.pixel(20, 10), qRgb(110, 110, 110));

    Comparison nothing = compare(line, picture({}));
    EXPECT_EQ(nothing.referenceNearOurs, 0.0);
    EXPECT_EQ(nothing.oursNearReference, 0.0);
}

} // namespace
