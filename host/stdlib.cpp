// The host kernel's portable string routines.
#include "LvHost.h"

#include <QChar>

#include <cerrno>
#include <cstring>

namespace {

// Only A to Z are folded, so bytes of 0x80 and above compare by their raw value.
int asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

} // namespace

// The loop stops at the first difference, at a terminator the two strings share, or after n
// characters. An n of 0 or less answers 0. With "abc" against "ABD" and an n of 3, the answer is
// 'c' - 'd' = -1.
int CWin32_StdLib::_strnicmp(const char *a, const char *b, int n)
{
    for (int i = 0; i < n; ++i) {
        const int ca = asciiLower(static_cast<unsigned char>(a[i]));
        const int cb = asciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int CWin32_StdLib::_wcsicmp(const wchar_t *a, const wchar_t *b)
{
    for (;; ++a, ++b) {
        // Each wide unit is case-folded by QChar. The answer is -1 or 1, never the difference.
        const uint ca = QChar::toCaseFolded(static_cast<uint>(*a));
        const uint cb = QChar::toCaseFolded(static_cast<uint>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int CWin32_StdLib::strcpy_s(char *dst, unsigned int size, const char *src)
{
    if (!dst || size == 0)
        return EINVAL;
    if (!src) {
        dst[0] = 0;
        return EINVAL;
    }
    const size_t length = std::strlen(src);
    // The terminator needs a byte of its own, so copying "abc" (length 3) needs a size of at least
    // 4.
    if (length >= size) {
        dst[0] = 0;
        return ERANGE;
    }
    std::memcpy(dst, src, length + 1);
    return 0;
}
