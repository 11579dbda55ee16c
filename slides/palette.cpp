// The colour index palette: colour numbers 0 to 255 of slide records to
// 0x00BBGGRR colour values. Eight fixed colours, two greys, 240 computed
// colours (24 hues times 10 shades) and a six-step grey ramp. The computed
// colours follow a single-precision hue-saturation-value conversion step by
// step; carried out in double precision some of them come out one off.
#include "palette_p.h"

#include <array>
#include <cstdint>

namespace {

constexpr uint32_t packRgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xff) | ((green & 0xff) << 8) | ((blue & 0xff) << 16);
}

constexpr std::array<uint32_t, 8> kFixedColours = {
    packRgb(0, 0, 0),       packRgb(255, 0, 0),   packRgb(255, 255, 0), packRgb(0, 255, 0),
    packRgb(0, 255, 255),   packRgb(0, 0, 255),   packRgb(255, 0, 255), packRgb(255, 255, 255),
};

constexpr float kBright[5] = {1.0f, 0.65f, 0.5f, 0.3f, 0.15f};
constexpr int kFirstRampColour = 250;

uint32_t channelByte(float component)
{
    return static_cast<uint32_t>(static_cast<int>(component * 255.0f)) & 0xff;
}

uint32_t rampGrey(int level)
{
    const float grey = 255.0f * (0.25f + 0.15f * static_cast<float>(level));
    const uint32_t g = static_cast<uint32_t>(static_cast<int>(grey)) & 0xff;
    return packRgb(g, g, g);
}

uint32_t computedColour(int index)
{
    const float hue = static_cast<float>((index - 10) / 10.0);
    const int digit = index % 10;
    const float value = kBright[digit / 2];
    const bool even = digit % 2 == 0;
    const float saturation = even ? 1.0f : 0.5f;
    const float floor = even ? 0.0f : 0.5f;

    const float sectorHue = hue * 0.25f;
    const int sector = static_cast<int>(sectorHue);
    const float f = sectorHue - static_cast<float>(sector);
    const float p = floor * value;
    const float q = (1.0f - f * saturation) * value;
    const float t = (1.0f - saturation * (1.0f - f)) * value;

    float r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = value; g = t; b = p; break;
    case 1: r = q; g = value; b = p; break;
    case 2: r = p; g = value; b = t; break;
    case 3: r = p; g = q; b = value; break;
    case 4: r = t; g = p; b = value; break;
    default: r = value; g = p; b = q; break;
    }
    return packRgb(channelByte(r), channelByte(g), channelByte(b));
}

uint32_t colourOf(int index)
{
    if (index < 8)
        return kFixedColours[index];
    if (index == 8)
        return rampGrey(1);
    if (index == 9)
        return rampGrey(3);
    if (index >= kFirstRampColour)
        return rampGrey(index - kFirstRampColour);
    return computedColour(index);
}

std::array<uint32_t, 256> buildPalette()
{
    std::array<uint32_t, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = colourOf(i);
    return palette;
}

} // namespace

namespace lv {
inline namespace v2 {

uint32_t paletteColourRef(short index)
{
    static const std::array<uint32_t, 256> palette = buildPalette();
    const auto number = static_cast<uint16_t>(index);
    return number > 255 ? 0 : palette[number];
}

} // namespace v2
} // namespace lv
