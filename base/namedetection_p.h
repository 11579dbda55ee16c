// Telling the 8-bit encoding of a library's entry names. Libraries made on
// systems whose encoding was not UTF-8 store their names in Big5, GBK,
// Shift_JIS, EUC-KR, windows-1252 and so on, and nothing in either library
// format says which; the names themselves are the only evidence.
#ifndef LV_NAMEDETECTION_P_H
#define LV_NAMEDETECTION_P_H

#include <QByteArray>

#include <vector>

class QTextCodec;

namespace lv {
inline namespace v2 {

// The encoding in which every one of names (stored entry names, NUL bytes
// excluded) reads as real text, for names that are neither all ASCII nor all
// valid UTF-8 (the caller settles those two cases itself); when none reads
// them all, the one that reads most of those outside ASCII; nullptr when none
// does.
QTextCodec *detectNameEncoding(const std::vector<QByteArray> &names);

} // namespace v2
} // namespace lv

#endif
