// The codes with which the host's library type query answers, shared by the
// query and the retrieval entry points that ask it.
#ifndef LV_LIBRARYTYPE_P_H
#define LV_LIBRARYTYPE_P_H

namespace lv {
inline namespace v2 {

// Plain ints to the host, which keeps them in 16 bits.
enum LibraryTypeCode : int {
    kNeitherCode = -1,
    kNoFileCode = 0,
    kImageLibraryCode = 3,
    kSlideLibraryCode = 4,
};

} // namespace v2
} // namespace lv

#endif
