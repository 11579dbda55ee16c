// Telling the encoding of 8-bit entry names: statistical detectors propose,
// a strict decoding of every name decides.
//
// Names are short (a few characters, often two or three) and a library holds
// few of them, so no single name says much: a GBK name decodes as Big5 as
// well, windows-1252 decodes anything, and GB18030 accepts nearly every byte
// string. Only the character statistics of all the names together tell the
// encodings apart, which is what uchardet and ICU's detector weigh. Neither is
// trusted on its own word: whatever they answer, the codec chosen must read
// every name as text, and a library never mixes encodings.
#include "namedetection_p.h"

#include <QString>
#include <QTextCodec>

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace lv {
inline namespace v2 {

namespace {

// The detectors need some text before they weigh character frequencies at
// all (uchardet's distribution analysis answers "no" below a handful of
// characters); a list of a few names is shorter. All of a library's names,
// one a line, repeated to this length, let them weigh the names' characters:
// repeating changes no frequency, only lifts the text over that floor.
constexpr int kDetectorInputSize = 256;

// At most this much text goes to the detectors: a few hundred names tell an
// encoding as surely as ten thousand, and the detectors' time grows with the
// text (a directory of 10,000 names took 16 ms).
constexpr int kDetectorSampleSize = 4096;

// The line breaks keep the last byte of one name from pairing with the first
// of the next. A large library gives names spread evenly over its directory.
QByteArray detectorInput(const std::vector<QByteArray> &names)
{
    qint64 total = 0;
    for (const QByteArray &name : names)
        total += name.size() + 1;
    const size_t step = size_t(qMax<qint64>(1, total / kDetectorSampleSize + 1));
    QByteArray lines;
    for (size_t i = 0; i < names.size(); i += step) {
        lines += names[i];
        lines += '\n';
    }
    if (lines.isEmpty())
        return lines; // no names: nothing to repeat
    QByteArray text = lines;
    while (text.size() < kDetectorInputSize)
        text += lines;
    return text;
}

// uchardet's answer: an iconv name, or empty when it cannot tell.
QByteArray uchardetAnswer(const QByteArray &text)
{
    const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), text.constData(), size_t(text.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    return QByteArray(uchardet_get_charset(detector.get()));
}

// ICU's answers, the likeliest first: every charset its recognisers find
// possible. On a few names most of them hold at the floor of "valid, but no
// evidence", in the order ICU runs its recognisers; the double-byte ones
// among them are still worth trying before a fixed order, since ICU has
// checked that the text is valid in them.
std::vector<QByteArray> icuAnswers(const QByteArray &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector *)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return {};
    ucsdet_setText(detector.get(), text.constData(), text.size(), &status);
    int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(detector.get(), &count, &status);
    std::vector<QByteArray> answers;
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        const char *name = ucsdet_getName(matches[i], &status);
        const int32_t confidence = U_SUCCESS(status) ? ucsdet_getConfidence(matches[i], &status) : 0;
        if (U_SUCCESS(status) && confidence > 0)
            answers.emplace_back(name);
    }
    return answers;
}

// The codecs a person would choose for a detector's answer, in the order to
// try them. A detector names the family it recognised, often by its widest
// member; the person names what the systems that wrote libraries used.
QList<QByteArray> codecsForAnswer(const QByteArray &answer)
{
    const QByteArray name = answer.toUpper();
    // Detectors say GB18030 for any simplified Chinese. Libraries were written
    // on GBK systems; GB18030 reads GBK names alike, but a name added to a
    // library taken for GB18030 could take four-byte forms that the GBK
    // readers of the same library lack. GB18030 only when GBK fails.
    if (name == "GB18030" || name == "GB2312" || name == "GBK" || name == "EUC-CN")
        return {"GBK", "GB18030"};
    // windows-1252 prints characters (Œ, œ, Š, €, dashes) where ISO-8859-1
    // has C1 controls, which no name holds; for every other byte the two agree.
    if (name == "ISO-8859-1" || name == "WINDOWS-1252")
        return {"windows-1252"};
    // Korean Windows (code page 949, unified Hangul code) extends EUC-KR with
    // the Hangul syllables EUC-KR lacks; Qt's "EUC-KR" is windows-949 here.
    if (name == "EUC-KR" || name == "UHC" || name == "CP949")
        return {"EUC-KR"};
    if (name == "SHIFT_JIS" || name == "SJIS")
        return {"Shift_JIS"};
    // The host application runs on Windows, whose East Asian code pages are
    // 932 (Shift_JIS), 936 (GBK), 949 and 950 (Big5): no library was written
    // in EUC-JP. Text the detectors take for EUC-JP has both bytes of every
    // character in 0xA1 to 0xFE, the form of GBK's common core (GB2312), and
    // on short lists of names that is what it turns out to be.
    if (name == "EUC-JP")
        return {"GBK"};
    // The same holds in Europe: a detector names the ISO form of an alphabet,
    // Windows wrote its own code page for it.
    static const std::pair<const char *, const char *> kWindowsCodePages[] = {
        {"ISO-8859-2", "windows-1250"}, {"ISO-8859-5", "windows-1251"}, {"KOI8-R", "windows-1251"},
        {"ISO-8859-7", "windows-1253"}, {"ISO-8859-9", "windows-1254"}, {"ISO-8859-8", "windows-1255"},
        {"ISO-8859-6", "windows-1256"}, {"ISO-8859-13", "windows-1257"}, {"ISO-8859-4", "windows-1257"},
        {"ISO-8859-15", "windows-1252"}};
    for (const auto &[iso, windows] : kWindowsCodePages)
        if (name == iso)
            return {windows};
    if (name == "BIG5" || name == "BIG5-HKSCS")
        return {"Big5"};
    // UTF-8 and ASCII are settled by the caller, and the UTF-16 and UTF-32
    // forms cannot be names, which end at the first zero byte.
    if (name.isEmpty() || name == "ASCII" || name.startsWith("UTF-") || name.startsWith("UCS-"))
        return {};
    return {answer};
}

// The double-byte encodings of East Asia, as codecsForAnswer names them.
bool isDoubleByte(const QByteArray &codecName)
{
    static const QList<QByteArray> kDoubleByte = {"GBK", "GB18030", "Big5", "Shift_JIS", "EUC-KR", "EUC-JP"};
    return kDoubleByte.contains(codecName);
}

// When the detectors' answers fail, the double-byte encodings libraries were
// written in, the one that reads the fewest byte strings as text first, so
// that one that reads the names only by chance is not tried before the right
// one: Shift_JIS keeps its lead bytes to two short ranges, Big5 its lead bytes
// to 0xA1-0xF9 and its trail bytes to two ranges, GBK reads nearly any pair of
// high bytes. EUC-KR comes last: Qt's EUC-KR (code page 949) reads nearly as
// many pairs as GBK, Chinese names included, and Hangul is what the detectors
// recognise best, so Korean names seldom reach this list.
const QList<QByteArray> kDoubleByteFallbacks = {"Shift_JIS", "Big5", "GBK", "EUC-KR"};

// True when every byte of 0x80 and above stands beside an ASCII byte of its
// name, as the accented letters of European words do ("Tür", "FENÊTRE"). The
// characters of a double-byte encoding come as runs of high bytes instead
// ("门" is C3 C5 in GBK): a detector that reads such names as windows-1252 or
// KOI8-R has only found that single-byte encodings read anything.
bool hasSingleByteShape(const std::vector<QByteArray> &names)
{
    const auto isHigh = [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; };
    for (const QByteArray &name : names)
        for (int i = 0; i < name.size(); ++i)
            if (isHigh(name.at(i)) && (i == 0 || isHigh(name.at(i - 1)))
                && (i + 1 == name.size() || isHigh(name.at(i + 1))))
                return false;
    return true;
}

// The codecs of answers that are double-byte encodings (doubleByte true) or
// are not, in their order.
QList<QByteArray> ofWidth(const QList<QByteArray> &codecs, bool doubleByte)
{
    QList<QByteArray> kept;
    for (const QByteArray &codec : codecs)
        if (isDoubleByte(codec) == doubleByte)
            kept.append(codec);
    return kept;
}

// The codecs to try, in order. What both detectors name first comes first.
// Then, for names of a single-byte shape: windows-1252 when either detector
// names it (on a few words the detectors confuse the Latin code pages, and
// Western Europe's is the one most such libraries were written in), the
// single-byte answers, ICU's before uchardet's (ICU tells European languages
// from a few words more often), windows-1252, and double-byte encodings only
// after them. For other names the other way round: the double-byte answers,
// uchardet's before ICU's (uchardet is right more often on short CJK text),
// the double-byte fallbacks, and single-byte answers only after them, so that
// a single-byte reading, which every byte string has, wins only when no
// double-byte one exists or when both detectors name it (Greek or Cyrillic
// names have the same shape as CJK ones).
struct Candidates {
    QList<QByteArray> first;
    // Tried only when none of the first reads most names: for names of a
    // double-byte shape, single-byte encodings, which read any bytes at all,
    // even a name cut inside a character.
    QList<QByteArray> lastResort;
};

Candidates candidateCodecs(const std::vector<QByteArray> &names)
{
    const QByteArray text = detectorInput(names);
    const QList<QByteArray> fromUchardet = codecsForAnswer(uchardetAnswer(text));
    QList<QByteArray> fromIcu;
    for (const QByteArray &answer : icuAnswers(text))
        fromIcu += codecsForAnswer(answer);

    Candidates candidates;
    if (!fromUchardet.isEmpty() && !fromIcu.isEmpty() && fromUchardet.first() == fromIcu.first())
        candidates.first += fromUchardet.first();
    if (hasSingleByteShape(names)) {
        if (fromUchardet.contains("windows-1252") || fromIcu.contains("windows-1252"))
            candidates.first += "windows-1252";
        candidates.first += ofWidth(fromIcu, false) + ofWidth(fromUchardet, false);
        candidates.first += "windows-1252";
        candidates.first += ofWidth(fromUchardet, true) + ofWidth(fromIcu, true);
        candidates.first += kDoubleByteFallbacks;
    } else {
        candidates.first += ofWidth(fromUchardet, true) + ofWidth(fromIcu, true);
        candidates.first += kDoubleByteFallbacks;
        candidates.lastResort += ofWidth(fromUchardet, false) + ofWidth(fromIcu, false);
        candidates.lastResort += "windows-1252";
    }
    return candidates;
}

bool isAscii(const QByteArray &name)
{
    return std::all_of(name.begin(), name.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Joins names for one decoding (see countReadAsText).
constexpr uint kNameSeparator = '\n';

// True when the code point is one a name can hold: not a control, not a
// private use character (where the CJK codecs put the vendor areas of their
// tables), not a code point Unicode has not assigned.
bool isTextCharacter(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
        return false;
    default:
        return codePoint != QChar::ReplacementCharacter;
    }
}

// True when codec reads name as real text. Qt's ICU-backed codecs replace an
// invalid sequence without counting it in invalidChars, so the decoded text
// must also encode back to the same bytes and hold no replacement character.
bool readsAsText(QTextCodec *codec, const QByteArray &name)
{
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(name.constData(), name.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    for (uint codePoint : text.toUcs4())
        if (!isTextCharacter(codePoint) && codePoint != kNameSeparator)
            return false;
    return codec->fromUnicode(text) == name;
}

// How many of names outside ASCII codec reads as text. Joined by line feeds,
// all of them are read in one decoding when they all read: a line feed is no
// trail byte in any of these encodings, so a name that ends inside a
// character still fails. Names that hold a line feed of their own are
// counted one by one.
int countReadAsText(QTextCodec *codec, const std::vector<QByteArray> &names)
{
    QByteArray joined;
    int outsideAscii = 0;
    bool separated = true;
    for (const QByteArray &name : names) {
        if (!isAscii(name)) {
            separated = separated && !name.contains(char(kNameSeparator));
            joined += name;
            joined += char(kNameSeparator);
            ++outsideAscii;
        }
    }
    if (separated && readsAsText(codec, joined))
        return outsideAscii;
    int read = 0;
    for (const QByteArray &name : names)
        if (!isAscii(name) && readsAsText(codec, name))
            ++read;
    return read;
}

} // namespace

QTextCodec *detectNameEncoding(const std::vector<QByteArray> &names)
{
    const int outsideAscii = int(std::count_if(names.begin(), names.end(), [](const QByteArray &name) { return !isAscii(name); }));
    const Candidates candidates = candidateCodecs(names);
    QList<QTextCodec *> tried;
    QTextCodec *best = nullptr;
    int bestRead = 0;
    // Libraries kept for decades hold the odd damaged name (one cut inside a
    // character, say). The rest still tell the encoding: when none reads them
    // all, the one that reads the most of them, as long as that is most of
    // the names outside ASCII.
    const auto mostRead = [&]() { return 2 * bestRead > outsideAscii; };
    for (const QList<QByteArray> *list : {&candidates.first, &candidates.lastResort}) {
        for (const QByteArray &candidate : *list) {
            QTextCodec *codec = QTextCodec::codecForName(candidate);
            if (!codec || tried.contains(codec))
                continue;
            tried.append(codec);
            const int read = countReadAsText(codec, names);
            if (read == outsideAscii)
                return codec;
            if (read > bestRead) {
                best = codec;
                bestRead = read;
            }
        }
        if (mostRead())
            return best;
    }
    return nullptr;
}

} // namespace v2
} // namespace lv
