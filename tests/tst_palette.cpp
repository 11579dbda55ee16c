// The colour index palette: slide colour numbers to 0x00BBGGRR colour values.
#include "LvImages.h"
#include "namedrows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

using lvtest::operator<<;

// Channels split out as integers, so a failing row prints a readable triple rather than a packed
// number.
struct Rgb {
    int red;
    int green;
    int blue;
};

bool operator==(const Rgb &a, const Rgb &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Gives gtest a printable form for Rgb values in failure messages.
std::ostream &operator<<(std::ostream &out, const Rgb &rgb)
{
    return out << '(' << rgb.red << ", " << rgb.green << ", " << rgb.blue << ')';
}

// Unpacks 0x00BBGGRR, with red in the low byte: 0x0000FFFF gives (255, 255, 0), which is yellow.
Rgb channelsOf(unsigned int value)
{
    return Rgb{int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff)};
}

struct ColourRow {
    const char *name;
    // short, matching the type LVDR_ColorRef takes.
    short index;
    Rgb rgb;
};

class PaletteColour : public ::testing::TestWithParam<ColourRow>
{
};

TEST_P(PaletteColour, MatchesTable)
{
    const unsigned int value = LVDR_ColorRef(GetParam().index);
    EXPECT_EQ(channelsOf(value), GetParam().rgb);
    // The byte above blue must stay zero for every index checked.
    EXPECT_EQ(value >> 24, 0u);
}

// Indexes 0 to 9 are the fixed colours, not computed from hue.
INSTANTIATE_TEST_SUITE_P(
    Fixed, PaletteColour,
    ::testing::Values(ColourRow{"black_0", 0, {0, 0, 0}},
                      ColourRow{"red_1", 1, {255, 0, 0}},
                      ColourRow{"yellow_2", 2, {255, 255, 0}},
                      ColourRow{"green_3", 3, {0, 255, 0}},
                      ColourRow{"cyan_4", 4, {0, 255, 255}},
                      ColourRow{"blue_5", 5, {0, 0, 255}},
                      ColourRow{"magenta_6", 6, {255, 0, 255}},
                      ColourRow{"white_7", 7, {255, 255, 255}},
                      ColourRow{"grey_8", 8, {102, 102, 102}},
                      ColourRow{"grey_9", 9, {178, 178, 178}}),
    lvtest::RowName());

// Computed rows expect truncated channel values, as the row names state: row 20's green is 63, its
// name saying truncated from 63.75.
INSTANTIATE_TEST_SUITE_P(
    Computed, PaletteColour,
    ::testing::Values(ColourRow{"pure_red_10", 10, {255, 0, 0}},
                      ColourRow{"half_saturation_11_hue_not_truncated", 11, {255, 130, 127}},
                      ColourRow{"shade_12_hue_not_truncated", 12, {165, 8, 0}},
                      ColourRow{"half_saturation_13", 13, {165, 89, 82}},
                      ColourRow{"shade_14", 14, {127, 12, 0}},
                      ColourRow{"shade_16", 16, {76, 11, 0}},
                      ColourRow{"shade_18", 18, {38, 7, 0}},
                      ColourRow{"half_saturation_19_hue_not_truncated", 19, {38, 23, 19}},
                      ColourRow{"hue_20_truncated_from_63_75", 20, {255, 63, 0}},
                      ColourRow{"hue_30", 30, {255, 127, 0}},
                      ColourRow{"hue_40", 40, {255, 191, 0}},
                      ColourRow{"yellow_50", 50, {255, 255, 0}},
                      ColourRow{"half_saturation_51", 51, {251, 255, 127}},
                      ColourRow{"green_90", 90, {0, 255, 0}},
                      ColourRow{"cyan_130", 130, {0, 255, 255}},
                      ColourRow{"shade_154_single_precision", 154, {0, 51, 127}},
                      ColourRow{"blue_170", 170, {0, 0, 255}},
                      ColourRow{"magenta_210", 210, {255, 0, 255}},
                      ColourRow{"last_hue_240", 240, {255, 0, 63}},
                      ColourRow{"last_computed_249", 249, {38, 19, 19}}),
    lvtest::RowName());

// The last six indexes form a grey ramp rising to white at 255.
INSTANTIATE_TEST_SUITE_P(
    GreyRamp, PaletteColour,
    ::testing::Values(ColourRow{"ramp_250_truncated_from_63_75", 250, {63, 63, 63}},
                      ColourRow{"ramp_251", 251, {102, 102, 102}},
                      ColourRow{"ramp_252", 252, {140, 140, 140}},
                      ColourRow{"ramp_253", 253, {178, 178, 178}},
                      ColourRow{"ramp_254", 254, {216, 216, 216}},
                      ColourRow{"ramp_255", 255, {255, 255, 255}}),
    lvtest::RowName());

// The fixed greys and white must be exactly the ramp values, not near copies.
TEST(Palette, GreysEightAndNineAreRampGreys)
{
    EXPECT_EQ(LVDR_ColorRef(8), LVDR_ColorRef(251));
    EXPECT_EQ(LVDR_ColorRef(9), LVDR_ColorRef(253));
    EXPECT_EQ(LVDR_ColorRef(7), LVDR_ColorRef(255));
}

// Walks every short value: anything outside 0 to 255 must give 0, and no value may set the top
// byte.
TEST(Palette, EveryInputOutsideRangeIsBlackAndHighByteIsZero)
{
    int wrong = 0;
    // The counter is an int, because a short would wrap after INT16_MAX and the loop would never
    // end.
    for (int n = INT16_MIN; n <= INT16_MAX; ++n) {
        const unsigned int value = LVDR_ColorRef(static_cast<short>(n));
        const bool inRange = n >= 0 && n <= 255;
        if ((!inRange && value != 0) || (value >> 24) != 0) {
            ADD_FAILURE() << "colour " << n << " gives 0x" << std::hex << value;
            // Stops after ten reports, so a systematic fault does not print tens of thousands of
            // failures.
            if (++wrong == 10)
                return;
        }
    }
}

} // namespace
