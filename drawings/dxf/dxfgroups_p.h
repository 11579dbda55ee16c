// The group codes of a DXF drawing and their values, one group at a time,
// from either of DXF's forms: text (a code line, then a value line) or binary
// (after its sentinel, a little-endian code of two bytes, or of one byte in
// the older form, then a value typed by the code's range). Strings are handed
// on as the bytes the drawing holds; the reader of sections decodes them.
#ifndef LV_DXFGROUPS_P_H
#define LV_DXFGROUPS_P_H

#include "LvImagesCore.h"

#include <QByteArray>
#include <QIODevice>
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

// Reads a drawing's groups from a device a window at a time, so that a
// drawing of any size takes the room of its model and not of its bytes too.
class DxfGroupReader
{
public:
    // Reads at most limit bytes of device: past them every read fails.
    DxfGroupReader(QIODevice &device, DrawingKind kind, qint64 limit);

    // Reads the next group. False at the end of the drawing (with *error
    // left empty) or on a malformed group, with the sentence that says where
    // in *error. The group read stays valid until the next read.
    [[nodiscard]] bool next(QString *error)
    {
        if (m_unread) {
            m_unread = false;
            return true;
        }
        return readGroup(error);
    }
    // Makes next() answer the group just read once more.
    void unread() { m_unread = true; }
    const DxfGroup &group() const { return m_group; }
    // Where the group just read begins: "line N" or "byte N".
    QString where() const;
    // Whether the group just read ends the text form without its line end:
    // where a value that does not read was most likely cut.
    bool endsCut() const { return !m_binary && m_deviceDone && windowDone() && !m_bytes.endsWith('\n'); }

private:
    // The window's bytes are all read (which may not be the device's).
    bool windowDone() const { return m_position >= m_bytes.size(); }
    // Reads a group from the window, taking more of the device into it
    // where the group may go on past it.
    [[nodiscard]] bool readGroup(QString *error);
    // Lets go of the bytes read and, while fewer than a window's worth are
    // left, takes more from the device; false where it holds more than the
    // limit.
    [[nodiscard]] bool refill(qint64 wanted, QString *error);
    [[nodiscard]] bool nextBinary(QString *error);
    // A group of the shape nearly all have (a code of digits, spaces before
    // it allowed; a number of at most 18 digits and a point, or any other
    // value), read in one pass over its bytes. False, with nothing read, for
    // any other, which nextTextChecked() reads and, where it must, refuses.
    bool quickText();
    [[nodiscard]] bool nextTextChecked(QString *error);
    // The next line of text, without its line end; false at the window's end.
    bool takeLine(const char **start, int *size);
    [[nodiscard]] bool cutShort(QString *error) const;

    QIODevice &m_device;
    const qint64 m_limit;
    QByteArray m_bytes;        // the window: bytes of the device from m_offset on
    qint64 m_offset = 0;
    bool m_deviceDone = false; // every byte of the device is in or past the window
    bool m_binary;
    bool m_oneByteCodes = false;
    int m_position = 0;       // in the window
    int m_line = 0;           // of the text form: lines read so far
    qint64 m_groupStart = 0;  // line or byte where the current group begins
    bool m_unread = false;
    DxfGroup m_group;
};

} // namespace v2
} // namespace lv

#endif
