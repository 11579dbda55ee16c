// TEXT, MTEXT, ATTRIB and ATTDEF: their groups read into DxfText, and their
// characters laid out as strokes (drawings/text/) in the text's own frame.
#ifndef LV_DXFTEXT_P_H
#define LV_DXFTEXT_P_H

#include "dxfgroups_p.h"
#include "dxfmodel_p.h"

#include "drawings/text/stroketext_p.h"

#include <vector>

namespace lv {
inline namespace v2 {

// Takes a text entity's groups into entity and text, one at a time, and
// finishes them when its last is read.
class DxfTextGroups
{
public:
    DxfTextGroups(DxfEntity &entity, DxfText &text) : m_entity(entity), m_text(text) {}
    void take(const DxfGroup &group);
    void finish();

private:
    DxfEntity &m_entity;
    DxfText &m_text;
    QByteArray m_value, m_tag, m_chunks;
    qint64 m_attributeFlags = 0;
    bool m_embedded = false;
};

// Where a text's paths stand: x along xAxis and y along yAxis from origin,
// in its object coordinates (TEXT, ATTRIB, ATTDEF) or the world's (MTEXT).
struct DxfTextFrame {
    DxfPoint origin, xAxis{1, 0, 0}, yAxis{0, 1, 0};
    bool world = false;
};

struct DxfTextLayout {
    DxfTextFrame frame;
    std::vector<StrokePath> paths; // colour: a palette index, or -1 for the entity's own
};

// The entity's characters as strokes, where its height, style, alignment
// and rotation put them.
DxfTextLayout layDxfText(const DxfDrawing &drawing, const DxfEntity &entity);

// The text of a group as its drawing stores it, decoded, with its \U+ and
// \M+ escapes and its %% codes (degree, plus/minus, diameter) made the
// characters they stand for; toggles (%%u, %%o) are kept for the caller.
QString dxfDecodedText(const QByteArray &stored, QTextCodec *codec);

} // namespace v2
} // namespace lv

#endif
