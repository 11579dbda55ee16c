// Reading a DXF drawing's sections into its model (dxfmodel_p.h): the header
// variables the slide needs, the tables of layers, linetypes, text styles and
// block records, the blocks, the entities and the layouts. Each entity's
// groups are read as they come and kept only as its geometry; groups of
// kinds that are not drawn, and of sections that draw nothing (CLASSES,
// THUMBNAILIMAGE, ...), are passed over.
#include "dxfgroups_p.h"
#include "dxfhatch_p.h"
#include "dxfmodel_p.h"
#include "dxftext_p.h"

#include "fileio/failure_p.h"

#include <QTextCodec>

#include <cmath>

namespace lv {
inline namespace v2 {

// Uppercases and trims the name first, so " ansi_1250" and "ANSI_1250" both reach the windows-1250
// codec. A page listed in the table below that Qt has no codec for falls through to the general
// rules; ANSI_932 then asks for "windows-932".
QTextCodec *dxfCodePageCodec(const QByteArray &codePage)
{
    // $DWGCODEPAGE names Windows code pages as ANSI_NNNN (and a few DOS and
    // Macintosh ones); Qt knows the Windows ones by their windows- names,
    // and the East Asian ones by the names below.
    const QByteArray page = codePage.trimmed().toUpper();
    // Pairs of a $DWGCODEPAGE value and the Qt codec name to ask for. They are tried before the
    // ANSI_ and DOS rules, so these pages get the codec named here rather than the name those
    // rules would build.
    static const struct {
        const char *page;
        const char *codec;
    } kEastAsian[] = {
        {"ANSI_932", "Shift_JIS"}, {"ANSI_936", "GBK"}, {"ANSI_949", "EUC-KR"}, {"ANSI_950", "Big5"},
        {"ANSI_1361", "EUC-KR"},   {"DOS932", "Shift_JIS"}, {"GB2312", "GBK"},   {"BIG5", "Big5"},
    };
    // Returns only when Qt has the listed codec; otherwise the page goes on to the rules below.
    for (const auto &known : kEastAsian)
        if (page == known.page)
            if (QTextCodec *codec = QTextCodec::codecForName(known.codec))
                return codec;
    QTextCodec *codec = nullptr;
    // DOS pages become IBM names, so DOS850 asks for IBM850. A MACINTOSH page, or any other page
    // no rule matches, leaves codec null.
    if (page.startsWith("ANSI_"))
        codec = QTextCodec::codecForName("windows-" + page.mid(5));
    else if (page.startsWith("DOS"))
        codec = QTextCodec::codecForName("IBM" + page.mid(3));
    else if (page == "UTF8" || page == "UTF-8")
        codec = QTextCodec::codecForName("UTF-8");
    // Windows-1252 stands in for a page no rule matched, and for a built name that Qt does not
    // know.
    return codec ? codec : QTextCodec::codecForName("windows-1252");
}

// Only the digits 1 to 5 name a page, and 3 and 4 both give EUC-KR. Any other character returns
// null, and so does a page Qt lacks. unescaped() then leaves the \M+ escape as it stands.
QTextCodec *dxfMultiByteCodec(char n)
{
    switch (n) {
    case '1': return QTextCodec::codecForName("Shift_JIS");
    case '2': return QTextCodec::codecForName("Big5");
    case '3': return QTextCodec::codecForName("EUC-KR");
    case '4': return QTextCodec::codecForName("EUC-KR");
    case '5': return QTextCodec::codecForName("GBK");
    }
    return nullptr;
}

namespace {

// False when the range runs past the end, so a cut-off escape such as "\U+12" at the end of a name
// is never taken as a code.
bool isHex(const QByteArray &bytes, int from, int count)
{
    if (from + count > bytes.size())
        return false;
    for (int i = from; i < from + count; ++i)
        if (!std::isxdigit(uchar(bytes[i])))
            return false;
    return true;
}

// Matching is exact and case-sensitive, and any name not listed here is Other. LWPOLYLINE and
// POLYLINE share one kind, so readEntity keeps the word that tells them apart.
DxfKind kindNamed(std::string_view name)
{
    static constexpr std::pair<std::string_view, DxfKind> kKinds[] = {
        {"LINE", DxfKind::Line},         {"LWPOLYLINE", DxfKind::Polyline},
        {"ARC", DxfKind::Arc},           {"CIRCLE", DxfKind::Circle},
        {"INSERT", DxfKind::Insert},     {"TEXT", DxfKind::Text},
        {"POLYLINE", DxfKind::Polyline}, {"MTEXT", DxfKind::MText},
        {"HATCH", DxfKind::Hatch},       {"SPLINE", DxfKind::Spline},
        {"ELLIPSE", DxfKind::Ellipse},   {"POINT", DxfKind::Point},
        {"SOLID", DxfKind::Solid},       {"DIMENSION", DxfKind::Dimension},
        {"ATTRIB", DxfKind::Attrib},     {"ATTDEF", DxfKind::Attdef},
        {"3DFACE", DxfKind::Face},       {"TRACE", DxfKind::Trace},
        {"RAY", DxfKind::Ray},           {"XLINE", DxfKind::Xline},
        {"LEADER", DxfKind::Leader},     {"IMAGE", DxfKind::Image},
        {"WIPEOUT", DxfKind::Wipeout},   {"OLE2FRAME", DxfKind::Ole2Frame},
        {"ACAD_PROXY_ENTITY", DxfKind::Proxy},
    };
    for (const auto &[known, kind] : kKinds)
        if (name == known)
            return kind;
    return DxfKind::Other;
}

// Sets the coordinate of point that group gives, when it gives one of the
// point whose X code is xCode (Y is 10 above it, Z 20).
bool takeCoordinate(DxfPoint &point, const DxfGroup &group, int xCode)
{
    // The codes are tested in turn. With xCode 11, code 11 sets x, 21 sets y and 31 sets z. Any
    // other code returns false, so callers can chain calls with || until one claims the group.
    if (group.code == xCode)
        point.x = group.real;
    else if (group.code == xCode + 10)
        point.y = group.real;
    else if (group.code == xCode + 20)
        point.z = group.real;
    else
        return false;
    return true;
}

// The last name looked up and what it was found to be: entities come in
// runs on one layer and linetype, and are then found without a copy or a
// hash of the name.
class LastName
{
public:
    // The cache compares the raw word as written, before it is unescaped or folded. "Walls"
    // followed by "WALLS" therefore calls find twice, and find's own folding gives both the same
    // index. Each kind of name needs its own LastName, since the same word can name a layer and a
    // linetype.
    template<typename Find>
    qint64 lookUp(const DxfGroup &group, Find find)
    {
        const std::string_view word = group.word();
        // m_found is false until the first call, so that call always runs find and never matches
        // the empty m_word.
        if (m_found && word == std::string_view(m_word.constData(), size_t(m_word.size())))
            return m_index;
        m_index = find(group);
        m_word = QByteArray(word.data(), int(word.size()));
        m_found = true;
        return m_index;
    }

private:
    QByteArray m_word;
    qint64 m_index = 0;
    bool m_found = false;
};

// Reads the drawing in one forward pass through m_groups. Each reader stops at the next group 0
// and unreads it for its caller, and every failure leaves its reason in m_why for parse() to
// report.
class DxfParser
{
public:
    DxfParser(QIODevice &device, DrawingKind kind, qint64 limit) : m_groups(device, kind, limit) {}
    std::optional<DxfDrawing> parse(QString *error);

private:
    // Every read loop in this class runs while next() holds. Leaving such a loop without a return
    // inside it means the groups ran out, and the loop's trailing return false passes that on.
    [[nodiscard]] bool next() { return m_groups.next(&m_why) || endedEarly(); }
    // False, with why the groups ended in m_why.
    bool endedEarly();
    // Returns false so that a reader can write return fail(...).
    [[nodiscard]] bool fail(const QString &why);
    // Passes over the groups up to the next group 0, which is left to read.
    [[nodiscard]] bool skipToNextZero();
    // Hands each group up to the next group 0 to take (which is left to
    // read), after the groups every entity has have been taken into entity.
    template<typename Take>
    [[nodiscard]] bool eachGroup(DxfEntity *entity, Take take);
    bool takeCommon(DxfEntity &entity, const DxfGroup &group);

    [[nodiscard]] bool readHeader();
    [[nodiscard]] bool readTables();
    [[nodiscard]] bool readTable(const QByteArray &table);
    [[nodiscard]] bool readLayer();
    [[nodiscard]] bool readLinetype();
    [[nodiscard]] bool readTextStyle();
    [[nodiscard]] bool readBlockRecord();
    [[nodiscard]] bool readBlocks();
    [[nodiscard]] bool readObjects();
    [[nodiscard]] bool readLayout();
    // Reads entities into into up to the group 0 that ends them (ENDSEC,
    // ENDBLK), which is left to read.
    [[nodiscard]] bool readEntities(DxfEntityList *into, const char *end);
    [[nodiscard]] bool readEntity(std::string_view word, DxfEntityList *into);
    [[nodiscard]] bool readGeometry(DxfEntity &entity, const QByteArray &name);
    [[nodiscard]] bool readLwPolyline(DxfEntity &entity);
    [[nodiscard]] bool readPolyline(DxfEntity &entity);
    [[nodiscard]] bool readVertex(DxfPolyline &polyline);
    [[nodiscard]] bool readFollowingAttributes(DxfEntityList *into);

    // A name as the drawing stores it, its escaped characters written in
    // the drawing's encoding.
    QByteArray nameOf(const DxfGroup &group) const;
    QByteArray unescaped(const QByteArray &text) const;
    QByteArray folded(const QByteArray &name) const;
    quint32 layerNamed(const QByteArray &name);
    qint32 linetypeNamed(const QByteArray &name);
    quint32 blockNamed(const QByteArray &name);

    DxfGroupReader m_groups;
    DxfDrawing m_drawing;
    QString m_why;
    // The name of the section being read, empty between sections; endedEarly puts it in its
    // message.
    QByteArray m_section;
    // Used only until the header is read; readHeader replaces it with $DWGCODEPAGE where one is
    // given.
    QByteArray m_codePage = "ANSI_1252";
    // Keys are uppercased handles, to match the uppercased 330 handles readLayout keeps.
    QHash<QByteArray, QByteArray> m_blockRecordNames; // by handle
    // Runs beside m_drawing.layouts, one entry for each; parse() resolves it once every section
    // has been read.
    std::vector<QByteArray> m_layoutRecords;          // the block record handle of each layout
    // Keyed by the entity name exactly as written, to its index in otherNames.
    QHash<QByteArray, quint32> m_otherIndex;
    LastName m_lastLayer, m_lastLinetype;
};

bool DxfParser::fail(const QString &why)
{
    m_why = why;
    return false;
}

bool DxfParser::endedEarly()
{
    // A reason the group reader gave is kept. The cut-short message is written only when there is
    // none.
    if (m_why.isEmpty())
        m_why = m_section.isEmpty()
                    ? QStringLiteral("it ends before its end of file: the drawing is cut short")
                    : QStringLiteral("it ends inside its %1 section: the drawing is cut short")
                          .arg(QString::fromLatin1(m_section));
    return false;
}

// Returns false only when the groups run out before another group 0 appears.
bool DxfParser::skipToNextZero()
{
    while (next())
        if (m_groups.group().code == 0) {
            // Unread so that the caller's own loop meets the group 0 as the start of the next
            // entry or entity.
            m_groups.unread();
            return true;
        }
    return false;
}

template<typename Take>
bool DxfParser::eachGroup(DxfEntity *entity, Take take)
{
    while (next()) {
        const DxfGroup &group = m_groups.group();
        if (group.code == 0) {
            m_groups.unread();
            return true;
        }
        // takeCommon sees a group first and claims the codes every entity shares, so take gets
        // only the rest. Table entries pass no entity, so their 62, 6 and 8 groups reach take;
        // readLayer needs its 62 and 6 there.
        if (!entity || !takeCommon(*entity, group))
            take(group);
    }
    return false;
}

// Builds the key for all four name indexes, with ASCII letters uppercased. It uses the drawing's
// codec, so that codec must be set before any name is looked up. parse() sets it before layer "0"
// for that reason.
QByteArray DxfParser::folded(const QByteArray &name) const
{
    return NameCodec(m_drawing.codec).asciiUpper(name);
}

QByteArray DxfParser::unescaped(const QByteArray &text) const
{
    // Characters outside the drawing's code page are written \U+XXXX (a
    // Unicode code point) or \M+nXXXX (a double-byte character of the East
    // Asian code page n); both stand for the character in the drawing's own
    // encoding, where it has one, and stay escaped where it has none.
    if (!text.contains("\\U+") && !text.contains("\\M+"))
        return text;
    QTextCodec *codec = m_drawing.codec;
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        QString character;
        int length = 0;
        // A \U+ escape needs four hex digits after it. \U+00E9 with the Windows-1252 codec becomes
        // the single byte E9 and takes 7 bytes of input.
        if (text[i] == '\\' && text.mid(i + 1, 2) == "U+" && isHex(text, i + 3, 4)) {
            const uint code = text.mid(i + 3, 4).toUInt(nullptr, 16);
            character = QString::fromUcs4(&code, 1);
            length = 7;
        } else if (text[i] == '\\' && text.mid(i + 1, 2) == "M+" && i + 3 < text.size() && isHex(text, i + 4, 4)) {
            if (QTextCodec *page = dxfMultiByteCodec(text[i + 3]))
                character = page->toUnicode(QByteArray::fromHex(text.mid(i + 4, 4)));
            length = 8;
        }
        // The escape is replaced only when it was recognised, decoded to something, decoded
        // without a replacement character (bytes invalid in that page), and the drawing's codec
        // can encode the result.
        if (length > 0 && !character.isEmpty() && !character.contains(QChar::ReplacementCharacter)
            && codec->canEncode(character)) {
            out += codec->fromUnicode(character);
            // Minus one because the loop's own ++i steps past the last byte of the escape.
            i += length - 1;
        } else {
            // Otherwise only the backslash is copied. The rest of an unreplaced escape is then
            // copied byte by byte by the following passes.
            out += text[i];
        }
    }
    return out;
}

QByteArray DxfParser::nameOf(const DxfGroup &group) const
{
    return unescaped(group.wordText());
}

// The first spelling met becomes the layer's name, and indexes are never removed, so an index
// handed out stays valid. An entry in the LAYER table later replaces the whole record found here.
quint32 DxfParser::layerNamed(const QByteArray &name)
{
    const QByteArray key = folded(name);
    const auto found = m_drawing.layerIndex.constFind(key);
    if (found != m_drawing.layerIndex.constEnd())
        return *found;
    // A layer an entity names without the table defining it is drawn as a
    // new layer is: on, in white.
    DxfLayer layer;
    layer.name = name;
    m_drawing.layers.push_back(layer);
    const quint32 index = quint32(m_drawing.layers.size() - 1);
    m_drawing.layerIndex.insert(key, index);
    return index;
}

qint32 DxfParser::linetypeNamed(const QByteArray &name)
{
    const QByteArray key = folded(name);
    // An empty name and BYLAYER both defer to the layer, and BYBLOCK to the block. Neither is ever
    // added to the linetype list.
    if (key == "BYLAYER" || key.isEmpty())
        return kDxfLinetypeByLayer;
    if (key == "BYBLOCK")
        return kDxfLinetypeByBlock;
    const auto found = m_drawing.linetypeIndex.constFind(key);
    if (found != m_drawing.linetypeIndex.constEnd())
        return qint32(*found);
    // A name not yet defined gets an entry with no elements, which readLinetype fills in if the
    // table defines it.
    m_drawing.linetypes.push_back({name, {}});
    const quint32 index = quint32(m_drawing.linetypes.size() - 1);
    m_drawing.linetypeIndex.insert(key, index);
    return qint32(index);
}

// An INSERT met before its BLOCK creates a placeholder here, which stays undefined until
// readBlocks fills it in.
quint32 DxfParser::blockNamed(const QByteArray &name)
{
    const QByteArray key = folded(name);
    const auto found = m_drawing.blockIndex.constFind(key);
    if (found != m_drawing.blockIndex.constEnd())
        return *found;
    DxfBlock block;
    block.name = name;
    m_drawing.blocks.push_back(std::move(block));
    const quint32 index = quint32(m_drawing.blocks.size() - 1);
    m_drawing.blockIndex.insert(key, index);
    return index;
}

std::optional<DxfDrawing> DxfParser::parse(QString *error)
{
    // Gives names a codec before the header is read, since the header may be missing. Layer "0" is
    // then made index 0, which is the layer every entity starts with.
    m_drawing.codec = dxfCodePageCodec(m_codePage);
    layerNamed("0");
    for (;;) {
        // The reader returns false with no reason when the input simply ends. A drawing with no
        // EOF group after its last section is therefore taken as complete.
        if (!m_groups.next(&m_why)) {
            if (!m_why.isEmpty())
                return nothingBecause(error, m_why);
            break; // no EOF after the last section: everything is read
        }
        const DxfGroup &group = m_groups.group();
        // 999 groups are comments, allowed between sections.
        if (group.code == 999)
            continue;
        if (group.code == 0 && group.is("EOF"))
            break;
        // endsCut decides whether this is reported as a cut-short drawing or as a stray group.
        if (group.code != 0 || !group.is("SECTION"))
            return nothingBecause(error, m_groups.endsCut()
                                             ? QStringLiteral("%1: the drawing is cut short").arg(m_groups.where())
                                             : QStringLiteral("%1: a section should begin there").arg(m_groups.where()));
        if (!next() || m_groups.group().code != 2)
            return nothingBecause(error, m_why.isEmpty() ? QStringLiteral("%1: the section has no name")
                                                                 .arg(m_groups.where())
                                                           : m_why);
        m_section = m_groups.group().wordText();
        bool read = true;
        // Sections with no reader here (CLASSES, THUMBNAILIMAGE and others) keep read true, and
        // the loop below passes over all of their groups.
        if (m_section == "HEADER")
            read = readHeader();
        else if (m_section == "TABLES")
            read = readTables();
        else if (m_section == "BLOCKS")
            read = readBlocks();
        else if (m_section == "ENTITIES")
            read = readEntities(nullptr, "ENDSEC");
        else if (m_section == "OBJECTS")
            read = readObjects();
        // Consumes the ENDSEC that the section readers leave unread, and every group of an unread
        // section. If the groups run out here, next() fills m_why, which the check below catches.
        while (read && next() && !(m_groups.group().code == 0 && m_groups.group().is("ENDSEC")))
            ;
        if (!read || !m_why.isEmpty())
            return nothingBecause(error, m_why);
        m_section.clear();
    }

    // Done once every section has been read, whichever order TABLES and OBJECTS came in. A handle
    // with no block record gives an empty block name.
    for (size_t i = 0; i < m_drawing.layouts.size(); ++i)
        m_drawing.layouts[i].blockName = m_blockRecordNames.value(m_layoutRecords[i]);
    // The vertex vector grew by push_back across every polyline, and its spare capacity is
    // released before the drawing is handed on.
    m_drawing.vertices.shrink_to_fit();
    return std::move(m_drawing);
}

bool DxfParser::readHeader()
{
    // A value group belongs to the most recent group 9, so the variable name is carried from group
    // to group.
    QByteArray variable;
    while (next()) {
        const DxfGroup &group = m_groups.group();
        // Left unread for parse()'s ENDSEC loop.
        if (group.code == 0) {
            m_groups.unread();
            break;
        }
        // Groups 10, 20 and 30 after $INSBASE all reach takeCoordinate; other codes change nothing
        // there.
        if (group.code == 9)
            variable = group.wordText();
        else if (variable == "$ACADVER" && group.code == 1)
            m_drawing.version = group.wordText().toUpper();
        else if (variable == "$DWGCODEPAGE" && group.code == 3)
            m_codePage = group.text();
        else if (variable == "$INSBASE")
            takeCoordinate(m_drawing.insertionBase, group, 10);
        else if (variable == "$LTSCALE" && group.code == 40 && group.real > 0)
            m_drawing.linetypeScale = group.real;
        // $CELTSCALE is the scale new entities are given, already written
        // into each entity's own 48; $EXTMIN and $EXTMAX are often stale.
    }
    // From AutoCAD 2007 (AC1021) a drawing's text is UTF-8 whatever its
    // code page says.
    m_drawing.codec = m_drawing.version >= "AC1021" ? QTextCodec::codecForName("UTF-8")
                                                    : dxfCodePageCodec(m_codePage);
    // The loop ends either at a group 0, with m_why empty, or because the groups ran out, when
    // endedEarly has set it.
    return m_why.isEmpty();
}

bool DxfParser::readTables()
{
    while (next()) {
        const DxfGroup &group = m_groups.group();
        // The ENDSEC is left for parse() to consume.
        if (group.code == 0 && group.is("ENDSEC")) {
            m_groups.unread();
            return true;
        }
        if (group.code == 0 && group.is("TABLE")) {
            if (!next())
                return false;
            // A TABLE with no name in group 2 gets an empty name, and readTable then skips each of
            // its entries.
            const QByteArray table = m_groups.group().code == 2 ? m_groups.group().wordText() : QByteArray();
            // skipToNextZero passes over the table's own header groups, such as its handle and
            // entry count, up to its first entry.
            if (!skipToNextZero() || !readTable(table))
                return false;
        }
    }
    return false;
}

bool DxfParser::readTable(const QByteArray &table)
{
    while (next()) {
        const DxfGroup &group = m_groups.group();
        // Read for every group, but it matters only for group 0.
        const QByteArray entry = group.wordText();
        if (group.code != 0)
            continue;
        // ENDTAB is consumed here; readTables goes on looking for the next TABLE.
        if (entry == "ENDTAB")
            return true;
        // A table missing its ENDTAB ends at ENDSEC, which is left for readTables and parse().
        if (entry == "ENDSEC") {
            m_groups.unread();
            return true;
        }
        bool read = true;
        if (table == "LAYER" && entry == "LAYER")
            read = readLayer();
        else if (table == "LTYPE" && entry == "LTYPE")
            read = readLinetype();
        else if (table == "STYLE" && entry == "STYLE")
            read = readTextStyle();
        else if (table == "BLOCK_RECORD" && entry == "BLOCK_RECORD")
            read = readBlockRecord();
        else
            read = skipToNextZero();
        if (!read)
            return false;
    }
    return false;
}

bool DxfParser::readLayer()
{
    DxfLayer layer;
    bool named = false;
    const bool read = eachGroup(nullptr, [&](const DxfGroup &group) {
        switch (group.code) {
        case 2:
            layer.name = nameOf(group);
            named = true;
            break;
        // The colour is kept as written: a negative number marks the layer off, and 7 stays when
        // no 62 is given.
        case 62: layer.colour = int(group.integer); break;
        case 70: layer.frozen = group.integer & 1; break;
        case 420: layer.trueColour = qint32(group.integer & 0xffffff); break;
        // Naming a linetype here can add it to the linetype list before its own table is read.
        case 6: layer.linetype = linetypeNamed(nameOf(group)); break;
        }
    });
    // Entries without a name are dropped.
    if (read && named) {
        // BYLAYER and BYBLOCK mean nothing for a layer itself, so such a layer is drawn
        // continuous.
        if (layer.linetype == kDxfLinetypeByLayer || layer.linetype == kDxfLinetypeByBlock)
            layer.linetype = kDxfContinuous;
        // Finds the index an entity or an earlier entry may already have given this name. The
        // table's record, spelling included, then replaces what is stored there.
        const quint32 index = layerNamed(layer.name);
        m_drawing.layers[index] = layer;
    }
    return read;
}

bool DxfParser::readLinetype()
{
    QByteArray name;
    std::vector<double> elements;
    const bool read = eachGroup(nullptr, [&](const DxfGroup &group) {
        if (group.code == 2)
            name = nameOf(group);
        else if (group.code == 49)
            elements.push_back(group.real);
    });
    // An entry with no name is dropped.
    if (read && !name.isEmpty()) {
        const qint32 index = linetypeNamed(name);
        // Entries named BYLAYER or BYBLOCK get a negative index from linetypeNamed and are not
        // stored.
        if (index >= 0)
            m_drawing.linetypes[size_t(index)].elements = std::move(elements);
    }
    return read;
}

bool DxfParser::readTextStyle()
{
    DxfTextStyle style;
    const bool read = eachGroup(nullptr, [&](const DxfGroup &group) {
        switch (group.code) {
        case 2: style.name = nameOf(group); break;
        case 40: style.height = group.real; break;
        case 41: style.widthFactor = group.real; break;
        case 50: style.oblique = group.real; break;
        // Font names are kept as stored, not unescaped.
        case 3: style.font = group.wordText(); break;
        case 4: style.bigFont = group.wordText(); break;
        }
    });
    // Appended even when unnamed. A later style with the same folded name takes over the key,
    // while both stay in the list.
    if (read) {
        m_drawing.textStyleIndex.insert(folded(style.name), quint32(m_drawing.textStyles.size()));
        m_drawing.textStyles.push_back(std::move(style));
    }
    return read;
}

bool DxfParser::readBlockRecord()
{
    QByteArray handle, name;
    const bool read = eachGroup(nullptr, [&](const DxfGroup &group) {
        if (group.code == 5)
            handle = group.wordText().toUpper();
        else if (group.code == 2)
            name = nameOf(group);
    });
    // A record with no handle could never be matched by a layout, so it is dropped.
    if (read && !handle.isEmpty())
        m_blockRecordNames.insert(handle, name);
    return read;
}

bool DxfParser::readBlocks()
{
    while (next()) {
        const DxfGroup &group = m_groups.group();
        if (group.code != 0)
            continue;
        const QByteArray name = group.wordText();
        if (name == "ENDSEC") {
            m_groups.unread();
            return true;
        }
        // Anything between blocks other than a BLOCK is passed over.
        if (name != "BLOCK") {
            if (!skipToNextZero())
                return false;
            continue;
        }
        QByteArray blockName;
        DxfPoint base;
        // Of the BLOCK's header groups, only its name and its base point (10, 20, 30) are kept.
        if (!eachGroup(nullptr, [&](const DxfGroup &header) {
                if (header.code == 2)
                    blockName = nameOf(header);
                else
                    takeCoordinate(base, header, 10);
            }))
            return false;
        // Read apart and moved in whole: the blocks its inserts name are
        // added to the list of blocks as they are met.
        DxfEntityList entities;
        // readEntities stops at ENDBLK or at ENDSEC and leaves it unread; next() then reads that
        // group.
        if (!readEntities(&entities, "ENDBLK") || !next())
            return false;
        // A block that runs into ENDSEC without an ENDBLK has its ENDSEC put back for the loop
        // above to see. Otherwise ENDBLK's own groups are passed over.
        if (!m_groups.group().is("ENDBLK"))
            m_groups.unread();
        else if (!skipToNextZero())
            return false;
        // Taken only now, once the entities are read. A placeholder from an earlier INSERT is
        // filled in here, and a block defined twice keeps its later entities.
        DxfBlock &block = m_drawing.blocks[blockNamed(blockName)];
        block.base = base;
        block.entities = std::move(entities);
        block.defined = true;
    }
    return false;
}

bool DxfParser::readObjects()
{
    while (next()) {
        const DxfGroup &group = m_groups.group();
        if (group.code != 0)
            continue;
        const QByteArray name = group.wordText();
        if (name == "ENDSEC") {
            m_groups.unread();
            return true;
        }
        // Of all the objects, only LAYOUT entries are read.
        if (!(name == "LAYOUT" ? readLayout() : skipToNextZero()))
            return false;
    }
    return false;
}

bool DxfParser::readLayout()
{
    // The owner's handle (330) comes before the AcDbLayout subclass, the
    // layout's block record (330 again) after it.
    bool inLayout = false;
    DxfLayout layout;
    QByteArray record;
    const bool read = eachGroup(nullptr, [&](const DxfGroup &group) {
        // Every group 100 sets or resets inLayout. Name and 330 groups count only after the
        // AcDbLayout marker and before any later marker.
        if (group.code == 100)
            inLayout = group.is("AcDbLayout");
        else if (inLayout && group.code == 1)
            layout.name = nameOf(group);
        else if (inLayout && group.code == 330)
            record = group.wordText().toUpper();
    });
    // Both vectors grow together, which keeps m_layoutRecords in step with layouts for parse().
    if (read && !layout.name.isEmpty()) {
        m_drawing.layouts.push_back(layout);
        m_layoutRecords.push_back(record);
    }
    return read;
}

bool DxfParser::readEntities(DxfEntityList *into, const char *end)
{
    while (next()) {
        const DxfGroup &group = m_groups.group();
        if (group.code != 0) {
            // Comments may stand between entities; any other group that is not 0 cannot begin one
            // and fails the read.
            if (group.code == 999)
                continue;
            return fail(QStringLiteral("%1: group code %2 stands where an entity should begin")
                            .arg(m_groups.where())
                            .arg(group.code));
        }
        // ENDSEC also ends a block's list, so a block with no ENDBLK cannot run into the next
        // section.
        if (group.is(end) || group.is("ENDSEC")) {
            m_groups.unread();
            return true;
        }
        if (!readEntity(group.word(), into))
            return false;
    }
    return false;
}

// Returns true when it claims the group, and eachGroup then keeps it from the geometry reader.
bool DxfParser::takeCommon(DxfEntity &entity, const DxfGroup &group)
{
    switch (group.code) {
    // The cache makes a run of entities on one layer cost a single comparison each.
    case 8: entity.layer = quint32(m_lastLayer.lookUp(group, [this](const DxfGroup &g) {
                return qint64(layerNamed(nameOf(g)));
            }));
        return true;
    case 6: entity.linetype = qint32(m_lastLinetype.lookUp(group, [this](const DxfGroup &g) {
                return qint64(linetypeNamed(nameOf(g)));
            }));
        return true;
    // Clamped to -256..256 so the value fits in qint16.
    case 62: entity.colour = qint16(qBound<qint64>(-256, group.integer, 256)); return true;
    // Only the low 24 bits, the RGB value, are kept.
    case 420: entity.trueColour = qint32(group.integer & 0xffffff); return true;
    case 48:
        // Zero or a negative scale is ignored, and the entity keeps 1.
        if (group.real > 0)
            entity.linetypeScale = float(group.real);
        return true;
    case 60: entity.invisible = group.integer == 1; return true;
    case 67: entity.paperSpace = group.integer == 1; return true;
    case 210:
    case 220:
    case 230: {
        // The first of 210, 220 or 230 adds a normal of (0,0,1), and the components given
        // overwrite it. A lone 230 of -1 gives (0,0,-1).
        if (entity.extrusion < 0) {
            m_drawing.extrusions.push_back({0, 0, 1});
            entity.extrusion = qint32(m_drawing.extrusions.size() - 1);
        }
        takeCoordinate(m_drawing.extrusions[size_t(entity.extrusion)], group, 210);
        return true;
    }
    }
    return false;
}

bool DxfParser::readEntity(std::string_view word, DxfEntityList *into)
{
    DxfEntity entity;
    entity.kind = kindNamed(word);
    // The name is kept for the kinds that need it, before the group that
    // holds it is read past.
    const QByteArray name = entity.kind == DxfKind::Polyline || entity.kind == DxfKind::Other
                                ? QByteArray(word.data(), int(word.size()))
                                : QByteArray();
    if (!readGeometry(entity, name))
        return false;
    // An extrusion along +Z, as most drawings write it, changes nothing.
    if (entity.extrusion >= 0) {
        const DxfPoint &n = m_drawing.extrusions[size_t(entity.extrusion)];
        // Only takeCommon adds extrusions, at most one for each entity, and readGeometry reads no
        // other entity first. This entity's normal is therefore the last one, and pop_back removes
        // exactly it.
        if (n.x == 0 && n.y == 0 && n.z == 1) {
            m_drawing.extrusions.pop_back();
            entity.extrusion = -1;
        }
    }
    // A block's entities go to its own list, where 67 is not used. Entities of the ENTITIES
    // section go to paper or model space by their 67.
    DxfEntityList &list =
        into ? *into : (entity.paperSpace ? m_drawing.paperEntities : m_drawing.modelEntities);
    list.push_back(entity);
    // The INSERT's attributes go into the same list, straight after it.
    if (entity.kind == DxfKind::Insert)
        return readFollowingAttributes(&list);
    return true;
}

bool DxfParser::readFollowingAttributes(DxfEntityList *into)
{
    // An INSERT's attributes follow it, then a SEQEND; they stand where they
    // are written, in the space of the INSERT.
    while (next()) {
        const DxfGroup &group = m_groups.group();
        // The first group that is neither ATTRIB nor SEQEND belongs to the next entity and is put
        // back.
        if (group.code != 0 || (!group.is("ATTRIB") && !group.is("SEQEND"))) {
            m_groups.unread();
            return true;
        }
        if (group.is("SEQEND"))
            return skipToNextZero();
        DxfEntity attribute;
        attribute.kind = DxfKind::Attrib;
        // An attribute's 67 does not move it, because into is always the INSERT's list.
        if (!readGeometry(attribute, QByteArray()))
            return false;
        into->push_back(attribute);
    }
    return false;
}

// In each case data is the pool's size before the push, so it indexes the element pushed. The
// geometry is pushed even when the read fails; parse() then returns nothing.
bool DxfParser::readGeometry(DxfEntity &entity, const QByteArray &name)
{
    DxfDrawing &d = m_drawing;
    switch (entity.kind) {
    case DxfKind::Line:
    case DxfKind::Ray:
    case DxfKind::Xline: {
        DxfLine line;
        entity.data = quint32(d.lines.size());
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            // Groups 10/20/30 set a, 11/21/31 set b, and other codes are ignored.
            takeCoordinate(line.a, g, 10) || takeCoordinate(line.b, g, 11);
        });
        d.lines.push_back(line);
        return read;
    }
    case DxfKind::Point: {
        DxfPoint point;
        entity.data = quint32(d.points.size());
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) { takeCoordinate(point, g, 10); });
        d.points.push_back(point);
        return read;
    }
    case DxfKind::Circle:
    case DxfKind::Arc: {
        DxfArc arc;
        entity.data = quint32(d.arcs.size());
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            if (g.code == 40)
                arc.radius = g.real;
            else if (g.code == 50)
                arc.start = g.real;
            else if (g.code == 51)
                arc.end = g.real;
            else
                takeCoordinate(arc.centre, g, 10);
        });
        // A CIRCLE's 50 and 51 are overridden, so it is always a whole turn.
        if (entity.kind == DxfKind::Circle)
            arc.start = 0, arc.end = 360;
        d.arcs.push_back(arc);
        return read;
    }
    case DxfKind::Ellipse: {
        DxfEllipse ellipse;
        // 2π stands for the whole ellipse when no 42 is given.
        ellipse.end = 2 * M_PI;
        entity.data = quint32(d.ellipses.size());
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            if (g.code == 40)
                ellipse.ratio = g.real;
            else if (g.code == 41)
                ellipse.start = g.real;
            else if (g.code == 42)
                ellipse.end = g.real;
            else
                takeCoordinate(ellipse.centre, g, 10) || takeCoordinate(ellipse.major, g, 11);
        });
        d.ellipses.push_back(ellipse);
        return read;
    }
    case DxfKind::Polyline:
        return name == "LWPOLYLINE" ? readLwPolyline(entity) : readPolyline(entity);
    case DxfKind::Solid:
    case DxfKind::Trace:
    case DxfKind::Face: {
        DxfQuad quad;
        bool fourth = false;
        entity.data = quint32(d.quads.size());
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            if (g.code == 70)
                quad.invisibleEdges = int(g.integer);
            // Corner c takes codes 10+c, 20+c and 30+c, so a 23 sets the fourth corner's Y and
            // marks it given.
            for (int corner = 0; corner < 4; ++corner)
                if (takeCoordinate(quad.corner[corner], g, 10 + corner))
                    fourth = fourth || corner == 3;
        });
        // A SOLID of three corners repeats its third.
        if (!fourth)
            quad.corner[3] = quad.corner[2];
        d.quads.push_back(quad);
        return read;
    }
    case DxfKind::Insert:
    case DxfKind::Dimension: {
        DxfInsert insert;
        QByteArray block;
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            // Both kinds take their block name from group 2.
            if (g.code == 2)
                block = nameOf(g);
            if (entity.kind == DxfKind::Dimension)
                return; // its block stands in the world's coordinates as it is
            switch (g.code) {
            case 41: insert.scale.x = g.real; break;
            case 42: insert.scale.y = g.real; break;
            case 43: insert.scale.z = g.real; break;
            case 50: insert.rotation = g.real; break;
            case 70: insert.columns = qint16(g.integer); break;
            case 71: insert.rows = qint16(g.integer); break;
            case 44: insert.columnSpacing = g.real; break;
            case 45: insert.rowSpacing = g.real; break;
            // The codes not listed go to takeCoordinate, which keeps only 10, 20 and 30 as the
            // insertion point.
            default: takeCoordinate(insert.at, g, 10);
            }
        });
        insert.block = blockNamed(block);
        // A count of zero or less still draws one copy.
        insert.columns = std::max<qint16>(insert.columns, 1);
        insert.rows = std::max<qint16>(insert.rows, 1);
        entity.data = quint32(d.inserts.size());
        d.inserts.push_back(insert);
        return read;
    }
    case DxfKind::Spline: {
        DxfSpline spline;
        // The first component given creates the tangent, and any component not given stays 0.
        const auto given = [](std::optional<DxfPoint> &point) -> DxfPoint & {
            if (!point)
                point.emplace();
            return *point;
        };
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            switch (g.code) {
            case 70: spline.flags = int(g.integer); break;
            case 71: spline.degree = int(g.integer); break;
            case 40: spline.knots.push_back(g.real); break;
            case 41: spline.weights.push_back(g.real); break;
            // Each 10 begins a new control point and each 11 a new fit point, so the 20 and 30
            // groups that follow fill in the last one.
            case 10: spline.controls.push_back({g.real, 0, 0}); break;
            case 11: spline.fits.push_back({g.real, 0, 0}); break;
            case 12:
            case 22:
            case 32: takeCoordinate(given(spline.startTangent), g, 12); break;
            case 13:
            case 23:
            case 33: takeCoordinate(given(spline.endTangent), g, 13); break;
            default:
                // A 20 or 30 fills the last control point. A 21 or 31 fails that test and falls
                // through to the last fit point, and stray codes are ignored.
                if (!spline.controls.empty() && takeCoordinate(spline.controls.back(), g, 10))
                    break;
                if (!spline.fits.empty())
                    takeCoordinate(spline.fits.back(), g, 11);
            }
        });
        entity.data = quint32(d.splines.size());
        d.splines.push_back(std::move(spline));
        return read;
    }
    case DxfKind::Leader:
    case DxfKind::Image:
    case DxfKind::Wipeout:
    case DxfKind::Ole2Frame: {
        DxfOutline outline;
        DxfPoint corner, u, v, size;
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            if (entity.kind == DxfKind::Leader) {
                // Each 10 begins a new vertex of the leader, and 20 and 30 fill in the last one;
                // its outline stays open.
                if (g.code == 10)
                    outline.points.push_back({g.real, 0, 0});
                else if (!outline.points.empty())
                    takeCoordinate(outline.points.back(), g, 10);
                return;
            }
            // An IMAGE or WIPEOUT gives its corner and pixel vectors in 10 to 13. An OLE2FRAME
            // uses only 10 and 11.
            takeCoordinate(corner, g, 10) || takeCoordinate(u, g, 11) || takeCoordinate(v, g, 12)
                || takeCoordinate(size, g, 13);
        });
        if (entity.kind == DxfKind::Ole2Frame) {
            // Its upper left and lower right corners.
            outline.points = {corner, {u.x, corner.y, corner.z}, u, {corner.x, u.y, corner.z}};
            outline.closed = true;
        } else if (entity.kind != DxfKind::Leader) {
            // From the corner of its first pixel, u and v one pixel across
            // and up, size pixels of them.
            const auto at = [&](double across, double up) {
                return DxfPoint{corner.x + u.x * across + v.x * up, corner.y + u.y * across + v.y * up,
                                corner.z + u.z * across + v.z * up};
            };
            // A corner (0,0) with u (0.5,0), v (0,0.5) and size (200,100) gives corners at (0,0),
            // (100,0), (100,50) and (0,50).
            outline.points = {at(0, 0), at(size.x, 0), at(size.x, size.y), at(0, size.y)};
            outline.closed = true;
        }
        entity.data = quint32(d.outlines.size());
        d.outlines.push_back(std::move(outline));
        return read;
    }
    case DxfKind::Text:
    case DxfKind::MText:
    case DxfKind::Attrib:
    case DxfKind::Attdef: {
        DxfText text;
        DxfTextGroups groups(entity, text);
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
            // Only styles read before this entity can be found. An unknown name gives quint32(-1),
            // which is -1 as qint32, meaning no style.
            if (g.code == 7)
                text.style = qint32(d.textStyleIndex.value(folded(nameOf(g)), quint32(-1)));
            else
                groups.take(g);
        });
        // Called once, after the entity's last group.
        groups.finish();
        entity.data = quint32(d.texts.size());
        d.texts.push_back(text);
        return read;
    }
    case DxfKind::Hatch: {
        DxfHatchReader hatch;
        // The reader sees only what takeCommon leaves, so a hatch's 210 to 230 go to the entity's
        // extrusion.
        const bool read = eachGroup(&entity, [&](const DxfGroup &g) { hatch.take(g); });
        entity.data = quint32(d.hatches.size());
        d.hatches.push_back(hatch.hatch());
        return read;
    }
    case DxfKind::Proxy:
        // Its groups are passed over; the entity is kept with its common groups only.
        return eachGroup(&entity, [](const DxfGroup &) {});
    case DxfKind::Other: {
        // Each distinct name is stored once, and entities of that name share its index.
        const auto found = m_otherIndex.constFind(name);
        if (found != m_otherIndex.constEnd()) {
            entity.data = *found;
        } else {
            entity.data = quint32(d.otherNames.size());
            d.otherNames.push_back(name);
            m_otherIndex.insert(name, entity.data);
        }
        return eachGroup(&entity, [](const DxfGroup &) {});
    }
    }
    return false;
}

bool DxfParser::readLwPolyline(DxfEntity &entity)
{
    DxfDrawing &d = m_drawing;
    DxfPolyline polyline;
    polyline.lightweight = true;
    // Vertices go straight into the shared vertex list from here on. The polyline's share is every
    // vertex added after this index.
    polyline.firstVertex = quint32(d.vertices.size());
    double constantWidth = 0;
    const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
        // Guards 20, 40, 41 and 42 groups that come before this polyline's first 10, which would
        // otherwise change the previous polyline's last vertex.
        const bool hasVertex = d.vertices.size() > polyline.firstVertex;
        switch (g.code) {
        case 70: polyline.flags = quint16(g.integer); break;
        case 38: polyline.elevation = g.real; break;
        case 43: constantWidth = g.real; break;
        // Widths start at -1, meaning none, so the polyline's constant width applies.
        case 10: d.vertices.push_back({g.real, 0, 0, 0, -1, -1}); break;
        case 20:
            if (hasVertex)
                d.vertices.back().y = g.real;
            break;
        case 40:
            if (hasVertex)
                d.vertices.back().startWidth = float(g.real);
            break;
        case 41:
            if (hasVertex)
                d.vertices.back().endWidth = float(g.real);
            break;
        case 42:
            if (hasVertex)
                d.vertices.back().bulge = g.real;
            break;
        }
    });
    polyline.vertexCount = quint32(d.vertices.size() - polyline.firstVertex);
    // Group 43's constant width, or 0 without one, serves every vertex that gives no width of its
    // own.
    polyline.startWidth = polyline.endWidth = constantWidth;
    entity.data = quint32(d.polylines.size());
    d.polylines.push_back(polyline);
    return read;
}

bool DxfParser::readPolyline(DxfEntity &entity)
{
    DxfDrawing &d = m_drawing;
    DxfPolyline polyline;
    const bool read = eachGroup(&entity, [&](const DxfGroup &g) {
        switch (g.code) {
        case 70: polyline.flags = quint16(g.integer); break;
        // A POLYLINE gives its elevation as the Z of its 10 point.
        case 30: polyline.elevation = g.real; break;
        case 40: polyline.startWidth = g.real; break;
        case 41: polyline.endWidth = g.real; break;
        case 71: polyline.meshM = quint16(g.integer); break;
        case 72: polyline.meshN = quint16(g.integer); break;
        }
    });
    if (!read)
        return false;
    // 3D polylines (8), polygon meshes (16) and polyface meshes (64) stand in
    // the world's coordinates; only 2D polylines in their own.
    polyline.worldCoordinates = polyline.flags & (8 | 16 | 64);
    // Set after the header, because the header adds no vertices; the VERTEX entities follow it.
    polyline.firstVertex = quint32(d.vertices.size());
    polyline.firstFace = quint32(d.faces.size());
    while (next()) {
        const DxfGroup &group = m_groups.group();
        // SEQEND ends the vertices, and its groups are passed over. Any other entity means the
        // SEQEND is missing, and it is put back for readEntities.
        if (group.code != 0 || !group.is("VERTEX")) {
            if (group.code == 0 && group.is("SEQEND")) {
                if (!skipToNextZero())
                    return false;
            } else {
                m_groups.unread();
            }
            break;
        }
        if (!readVertex(polyline))
            return false;
    }
    // The loop also ends when the groups run out, which leaves m_why set.
    if (!m_why.isEmpty())
        return false;
    polyline.vertexCount = quint32(d.vertices.size() - polyline.firstVertex);
    polyline.faceCount = quint32(d.faces.size() - polyline.firstFace);
    entity.data = quint32(d.polylines.size());
    d.polylines.push_back(polyline);
    return true;
}

bool DxfParser::readVertex(DxfPolyline &polyline)
{
    DxfVertex vertex;
    DxfFace face;
    int flags = 0;
    // No entity is passed, so a vertex's own layer, colour or extrusion groups change nothing.
    const bool read = eachGroup(nullptr, [&](const DxfGroup &g) {
        switch (g.code) {
        case 10: vertex.x = g.real; break;
        case 20: vertex.y = g.real; break;
        case 30: vertex.z = g.real; break;
        case 40: vertex.startWidth = float(g.real); break;
        case 41: vertex.endWidth = float(g.real); break;
        case 42: vertex.bulge = g.real; break;
        case 70: flags = int(g.integer); break;
        case 71:
        case 72:
        case 73:
        // Codes 71 to 74 fill the face's four vertex numbers in order.
        case 74: face.vertex[g.code - 71] = qint32(g.integer); break;
        }
    });
    if (!read)
        return false;
    // A polyface mesh's faces are vertices of flag 128 without 64; the
    // frame of a spline-fit polyline (16) is not drawn.
    if ((polyline.flags & 64) && (flags & 128) && !(flags & 64))
        m_drawing.faces.push_back(face);
    else if (!(flags & 16))
        m_drawing.vertices.push_back(vertex);
    return true;
}

} // namespace

// Each call reads with a new parser of its own, so no state carries from one drawing to the next.
std::optional<DxfDrawing> parseDxf(QIODevice &device, DrawingKind kind, qint64 limit, QString *error)
{
    return DxfParser(device, kind, limit).parse(error);
}

} // namespace v2
} // namespace lv
