// Giving a slide record's data block back to the host's heap, and a record
// that owns its block, for the core's own reads of a slide it draws or checks
// and then drops. The host's C_SLD holder is the host interface's, which sits
// over the core; both release through releaseSlideData.
#ifndef LV_HELDSLIDE_P_H
#define LV_HELDSLIDE_P_H

#include "LvImages.h"

#include <cstring>

namespace lv {
inline namespace v2 {

// Frees the record's block, if any, and leaves the record empty.
inline void releaseSlideData(SlideStruct &slide)
{
    if (slide.data)
        odrxFree(slide.data);
    std::memset(&slide, 0, sizeof slide);
}

class HeldSlide
{
public:
    HeldSlide() { std::memset(&slide, 0, sizeof slide); }
    ~HeldSlide() { releaseSlideData(slide); }
    HeldSlide(const HeldSlide &) = delete;
    HeldSlide &operator=(const HeldSlide &) = delete;

    SlideStruct slide;
};

} // namespace v2
} // namespace lv

#endif
