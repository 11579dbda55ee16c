// The codes with which the host's library type query answers, shared by the
// query and the retrieval entry points that ask it.
#ifndef LV_LIBRARYTYPE_P_H
#define LV_LIBRARYTYPE_P_H

namespace lv {
inline namespace v1 {

constexpr int kNoFileCode = 0;
constexpr int kImageLibraryCode = 3;
constexpr int kSlideLibraryCode = 4;
constexpr int kNeitherCode = -1;

} // namespace v1
} // namespace lv

#endif
