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
    bool is(const char *value) const;
};

class DxfGroupReader
{
public:
    DxfGroupReader(const QByteArray &bytes, DrawingKind kind);

    // Reads the next group. False at the end of the bytes (atEnd()) or on a
    // malformed group, with the sentence that says where in *error.
    [[nodiscard]] bool next(QString *error);
    // Makes next() answer the group just read once more.
    void unread() { m_unread = true; }
    bool atEnd() const { return m_position >= m_bytes.size(); }
    const DxfGroup &group() const { return m_group; }
    // Where the group just read begins: "line N" or "byte N".
    QString where() const;

private:
    [[nodiscard]] bool nextText(QString *error);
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
