// The nearest palette colour (see palettematch_p.h).
#include "palettematch_p.h"
#include "slides/palette_p.h"

#include <array>

namespace lv {
inline namespace v2 {

namespace {

struct Rgb {
    int red, green, blue;
};

// Unpacks all 256 palette references once, on first use, so each match reads plain channel values.
const std::array<Rgb, 256> &paletteRgb()
{
    static const std::array<Rgb, 256> table = [] {
        std::array<Rgb, 256> rgb{};
        for (int i = 0; i < 256; ++i) {
            const uint32_t ref = paletteColourRef(short(i)); // 0x00BBGGRR
            rgb[size_t(i)] = {int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff)};
        }
        return rgb;
    }();
    return table;
}

} // namespace

int nearestPaletteColour(QRgb rgb)
{
    const int red = qRed(rgb), green = qGreen(rgb), blue = qBlue(rgb);
    int best = 0;
    // -1 means no candidate yet, so entry 0 is always taken first; real distances are never
    // negative.
    long bestDistance = -1;
    const std::array<Rgb, 256> &palette = paletteRgb();
    for (int i = 0; i < 256; ++i) {
        const long dr = palette[size_t(i)].red - red, dg = palette[size_t(i)].green - green,
                   db = palette[size_t(i)].blue - blue;
        // Squared RGB distance; the root is skipped because it keeps the order. At most 3 × 255² =
        // 195075.
        const long distance = dr * dr + dg * dg + db * db;
        // Only a strictly nearer entry replaces the best, so on a tie the lower index stays.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace v2
} // namespace lv
