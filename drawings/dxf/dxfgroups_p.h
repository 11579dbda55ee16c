// The group codes of a DXF drawing and their values, one group at a time,
// from either of DXF's forms: text (a code line, then a value line) or binary
// (after its sentinel, a little-endian code of two bytes, or of one byte in
// the older form, then a value typed by the code's range). Strings are handed
// on as the bytes the drawing holds; the reader of sections decodes them.
#ifndef LV_DXFGROUPS_P_H
#define LV_DXFGROUPS_P_H

#include "LvImagesCore.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace lv {
inline namespace v2 {

// What a group code's value is, by the range the code lies in.
enum class DxfValueType { String, Real, Integer, Binary };

DxfValueType dxfValueType(int code);

// One group: its code and its value, a number for numeric codes, else bytes
// of the drawing (valid while the reader's bytes are).
struct DxfGroup {
    int code = 0;
    double real = 0;      // for real codes, and integer ones as a real
    qint64 integer = 0;   // for integer codes, and real ones cut to a whole number
    const char *data = nullptr;
    int size = 0;

    QByteArray text() const { return QByteArray(data, size); }
    // The value without the spaces around it, as keywords and names are
    // compared: in place, and as a copy.
    std::string_view word() const;
    QByteArray wordText() const;
    bool is(std::string_view value) const { return word() == value; }
};

class DxfGroupReader
{
public:
    DxfGroupReader(const QByteArray &bytes, DrawingKind kind);

    // Reads the next group. False at the end of the bytes (atEnd()) or on a
    // malformed group, with the sentence that says where in *error.
    [[nodiscard]] bool next(QString *error)
    {
        if (m_unread) {
            m_unread = false;
            return true;
        }
        if (atEnd())
            return false;
        return m_binary ? nextBinary(error) : quickText() || nextTextChecked(error);
    }
    // Makes next() answer the group just read once more.
    void unread() { m_unread = true; }
    bool atEnd() const { return m_position >= m_bytes.size(); }
    // Whether the group just read ends the text form without its line end:
    // where a value that does not read was most likely cut.
    bool endsCut() const { return !m_binary && atEnd() && !m_bytes.endsWith('\n'); }
    const DxfGroup &group() const { return m_group; }
    // Where the group just read begins: "line N" or "byte N".
    QString where() const;

private:
    // A group of the shape nearly all have (a code of digits, spaces before
    // it allowed; a number of at most 18 digits and a point, or any other
    // value), read in one pass over its bytes. False, with nothing read, for
    // any other, which nextTextChecked() reads and, where it must, refuses.
    bool quickText();
    [[nodiscard]] bool nextTextChecked(QString *error);
    [[nodiscard]] bool nextBinary(QString *error);
    // The next line of text, without its line end; false at the end.
    bool takeLine(const char **start, int *size);
    [[nodiscard]] bool cutShort(QString *error) const;

    const QByteArray &m_bytes;
    bool m_binary;
    bool m_oneByteCodes = false;
    int m_position = 0;
    int m_line = 0;           // of the text form: lines read so far
    int m_groupStart = 0;     // line or byte where the current group begins
    bool m_unread = false;
    DxfGroup m_group;
};

} // namespace v2
} // namespace lv

#endif
