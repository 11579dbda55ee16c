// A part of a slide's picture drawn alone is the same pixels as that part of
// the whole picture, so that a viewer zoomed in draws only what it shows.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <gtest/gtest.h>

namespace {

// Diagonals run corner to corner, so every part cuts slanting lines, and a fill and a short offset
// stroke in other colours give it more than one colour to compare.
const QByteArray kPlan = SlideBuilder(400, 300)
                             .colour(1).vector(0, 0, 399, 299).vector(0, 299, 399, 0)
                             .colour(3).fill(4, 0).word(0xfd00).word(50).word(50).word(0xfd00).word(350).word(50)
                             .word(0xfd00).word(200).word(250).fill(0, 0)
                             .colour(5).offset(10, 10, 20, 200).end().build();
// A slide seven times taller than it is wide, for pictures whose shape differs from the slide's.
const QByteArray kTall = SlideBuilder(100, 700, true).colour(2).vector(0, 0, 100, 700).vector(50, 0, 50, 700).end().build();

// One case: the slide, the whole picture's size in pixels, the part asked for in that picture's
// pixels (it may reach past the edges), and the background both pictures are drawn on.
struct PartRow {
    const char *name;
    const QByteArray *slide;
    QSize size;
    QRect part;
    QColor background;
};
using lvtest::operator<<;

class PicturePart : public ::testing::TestWithParam<PartRow>
{
};

TEST_P(PicturePart, IsThatPartOfTheWholePicture)
{
    const PartRow &row = GetParam();
    // Both pictures come from the same parsed slide, so any difference comes from drawing with
    // another origin.
    const std::unique_ptr<C_SLD> slide = slideFrom(*row.slide);
    const std::optional<lv::SlidePicture> wholePicture = lv::renderSlideImage(slide->slide, row.size, row.background, nullptr);
    const std::optional<lv::SlidePicture> partPicture =
        lv::renderSlideImagePart(slide->slide, row.size, row.part, row.background, nullptr);
    ASSERT_TRUE(wholePicture && partPicture);
    ASSERT_EQ(wholePicture->drawing, lv::SlideDrawing::Whole);
    ASSERT_EQ(partPicture->drawing, lv::SlideDrawing::Whole);
    const QImage &whole = wholePicture->image;
    const QImage &part = partPicture->image;
    // The part is clipped to the picture first: ClippedPastTheEdge asks for (600, -20) 200 x 100
    // of a 640 x 480 picture and gets (600, 0) 40 x 80, the size the part's image must have.
    const QRect clipped = row.part & QRect(QPoint(0, 0), row.size);
    ASSERT_EQ(part.size(), clipped.size());
    // The painter's transform works in floating point, so a slanting line
    // drawn from another origin may round a pixel to its neighbour: every
    // pixel of the part is the whole's pixel there, or the colour of one
    // next to it.
    int moved = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            // A pixel of the part maps into the whole through the clipped corner, not the corner
            // that was asked for.
            const QPoint at = QPoint(x, y) + clipped.topLeft();
            const QRgb pixel = part.pixel(x, y);
            if (pixel == whole.pixel(at))
                continue;
            ++moved;
            // Looks through the 3 x 3 neighbourhood in the whole, skipping points off its edge,
            // and stops at the first match.
            bool nearby = false;
            for (int dy = -1; dy <= 1 && !nearby; ++dy)
                for (int dx = -1; dx <= 1 && !nearby; ++dx)
                    nearby = whole.valid(at + QPoint(dx, dy)) && whole.pixel(at + QPoint(dx, dy)) == pixel;
            EXPECT_TRUE(nearby) << "pixel " << x << "," << y << " of the part has a colour the whole has nowhere near";
        }
    }
    // The whole picture asked for as a part is the whole picture.
    if (clipped == QRect(QPoint(0, 0), row.size)) {
        EXPECT_EQ(moved, 0);
    }
}

// Sizes include odd ones such as 801 x 601 and 1601 x 1201, and parts that touch or pass the
// picture's edges, down to a single pixel.
const PartRow kPartRows[] = {
    {"Whole", &kPlan, QSize(400, 300), QRect(0, 0, 400, 300), Qt::black},
    {"TopLeftCorner", &kPlan, QSize(801, 601), QRect(0, 0, 120, 90), Qt::black},
    {"Middle", &kPlan, QSize(1601, 1201), QRect(700, 500, 211, 97), Qt::white},
    {"BottomRightEdge", &kPlan, QSize(1000, 750), QRect(900, 700, 100, 50), Qt::black},
    {"ClippedPastTheEdge", &kPlan, QSize(640, 480), QRect(600, -20, 200, 100), Qt::black},
    {"OnePixel", &kPlan, QSize(2000, 1500), QRect(1000, 1000, 1, 1), Qt::black},
    {"Transparent", &kTall, QSize(300, 2100), QRect(20, 900, 260, 400), Qt::transparent},
    {"WiderThanTheSlide", &kTall, QSize(900, 2100), QRect(0, 1000, 900, 100), Qt::black},
};
INSTANTIATE_TEST_SUITE_P(Rows, PicturePart, ::testing::ValuesIn(kPartRows), lvtest::RowName());

TEST(PicturePartLimits, AWholePicturePastRenderSlideImagesLimitIsDrawnInParts)
{
    const std::unique_ptr<C_SLD> slide = slideFrom(kPlan);
    // 400000 x 300000 is refused as a whole picture, yet an 800 x 600 part from its middle is
    // drawn: only the part has to fit the picture limit.
    const QSize huge(400000, 300000);
    ASSERT_FALSE(lv::pictureSizeAllowed(huge, nullptr));
    const std::optional<lv::SlidePicture> part =
        lv::renderSlideImagePart(slide->slide, huge, QRect(200000, 150000, 800, 600), Qt::black, nullptr);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->drawing, lv::SlideDrawing::Whole);
    EXPECT_EQ(part->image.size(), QSize(800, 600));
}

TEST(PicturePartLimits, RefusesWhatItCannotDraw)
{
    const std::unique_ptr<C_SLD> slide = slideFrom(kPlan);
    const SlideStruct noSlide{};
    // Each case pairs a refused request with the exact sentence it must leave in why.
    struct Case {
        const char *name;
        const SlideStruct *slide;
        QSize size;
        QRect part;
        const char *why;
    } cases[] = {
        {"a part past the picture limit", &slide->slide, QSize(20000, 20000), QRect(0, 0, 9000, 9000),
         "a picture of 9000 x 9000 pixels is past the limit of 67108864 pixels (8192 x 8192), each side 1 to 32768"},
        {"a whole side past 2^20", &slide->slide, QSize(lv::kMaxPartedPictureSide + 1, 100), QRect(0, 0, 10, 10),
         "a picture of 1048577 x 100 pixels cannot be drawn in parts: each side is 1 to 1048576"},
        {"a part outside the picture", &slide->slide, QSize(400, 300), QRect(400, 0, 10, 10),
         "the part of 10 x 10 pixels at (400, 0) lies outside the picture of 400 x 300 pixels"},
        {"an empty size", &slide->slide, QSize(0, 300), QRect(0, 0, 10, 10),
         "a picture of 0 x 300 pixels cannot be drawn in parts: each side is 1 to 1048576"},
        {"no slide", &noSlide, QSize(400, 300), QRect(0, 0, 10, 10), "it holds no slide to draw"},
    };
    // The cases: a part too big although the whole is small enough to draw in parts, a side one
    // past kMaxPartedPictureSide, a part starting at x = 400 (one past the last column, 399), a
    // side of zero, and a slide with nothing in it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // The refusal is an empty optional, with the reason written to why.
        EXPECT_FALSE(lv::renderSlideImagePart(*c.slide, c.size, c.part, Qt::black, &why));
        EXPECT_EQ(why, QString::fromLatin1(c.why));
    }
}

} // namespace
