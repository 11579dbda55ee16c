// The colour index palette of slide records, as 0x00BBGGRR values: the one
// table the renderer, the text form and the host's LVDR_ColorRef all read.
#ifndef LV_PALETTE_P_H
#define LV_PALETTE_P_H

#include <cstdint>

namespace lv {
inline namespace v2 {

// The colour of palette number index; a number past 255, a negative one
// taken as its 16-bit code included, is black (0).
uint32_t paletteColourRef(short index);

} // namespace v2
} // namespace lv

#endif
