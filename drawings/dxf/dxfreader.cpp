// Reading a DXF drawing for a slide: its model (dxfparser.cpp), the layout
// asked for, the layers asked for, and the bounds a drawing's blocks must
// keep (no block inserting itself, no nesting too deep, no more entities
// drawn than a slide can be made of), all settled before anything is drawn,
// so that the walks that draw it (dxfdrawer.cpp) cannot fail.
#include "dxfdrawer_p.h"
#include "dxfmodel_p.h"

#include "drawings/drawingreader_p.h"
#include "fileio/failure_p.h"

#include <QTextCodec>

#include <algorithm>

namespace lv {
inline namespace v2 {

namespace {

// How deep blocks may insert blocks: far beyond the few levels drawings
// use, and shallow enough for the walk's recursion.
constexpr int kMaxInsertDepth = 64;
// The most entities one drawing may draw, its inserts' repetitions
// multiplied out: some tens of millions of lines already take minutes to
// draw and make a slide no one can look at.
constexpr double kMaxDrawnEntities = 20e6;

// Counts what each block draws, multiplied out through the blocks it
// inserts, refusing a block that inserts itself or nesting past the bound.
class InsertBounds
{
public:
    explicit InsertBounds(const DxfDrawing &drawing)
        : m_drawing(drawing), m_state(drawing.blocks.size(), State::Unseen), m_drawn(drawing.blocks.size(), 0),
          m_height(drawing.blocks.size(), 0)
    {
    }

    // What the entities draw and how deep their inserts nest; none, with
    // why in *error, past a bound.
    [[nodiscard]] bool measure(const DxfEntityList &entities, double *drawn, int *height, QString *error)
    {
        *drawn = 0;
        *height = 0;
        for (const DxfEntity &entity : entities) {
            *drawn += 1;
            if (!placesBlock(entity))
                continue;
            const DxfInsert &insert = m_drawing.inserts[entity.data];
            if (!measureBlock(insert.block, error))
                return false;
            *drawn += double(insert.rows) * insert.columns * m_drawn[insert.block];
            *height = std::max(*height, m_height[insert.block] + 1);
            if (*height > kMaxInsertDepth)
                return failBecause(error, QStringLiteral("its blocks nest more than %1 deep").arg(kMaxInsertDepth));
            // Stops the sum before it grows without end.
            if (*drawn > kMaxDrawnEntities)
                return tooMany(error);
        }
        return true;
    }

    static bool tooMany(QString *error)
    {
        return failBecause(error, QStringLiteral("it draws more than %1 entities, its blocks' inserts multiplied out")
                                      .arg(qint64(kMaxDrawnEntities)));
    }

private:
    enum class State { Unseen, Measuring, Measured };

    [[nodiscard]] bool measureBlock(quint32 block, QString *error)
    {
        if (m_state[block] == State::Measured)
            return true;
        if (m_state[block] == State::Measuring)
            return failBecause(error, QStringLiteral("block \"%1\" inserts itself")
                                          .arg(NameCodec(m_drawing.codec).display(m_drawing.blocks[block].name)));
        m_state[block] = State::Measuring;
        double drawn = 0;
        int height = 0;
        if (!measure(m_drawing.blocks[block].entities, &drawn, &height, error))
            return false;
        m_drawn[block] = drawn;
        m_height[block] = height;
        m_state[block] = State::Measured;
        return true;
    }

    const DxfDrawing &m_drawing;
    std::vector<State> m_state;
    std::vector<double> m_drawn;
    std::vector<int> m_height;
};

class DxfParsedDrawing : public ParsedDrawing
{
public:
    explicit DxfParsedDrawing(DxfDrawing drawing) : m_drawing(std::move(drawing)) {}

    [[nodiscard]] bool chooseLayout(const QString &name, QString *error);
    void chooseLayers(const QString &pattern);
    [[nodiscard]] bool checkBounds(QString *error) const;

    void draw(const DrawPass &pass) const override;
    std::optional<QPointF> basePoint() const override
    {
        return QPointF(m_drawing.insertionBase.x, m_drawing.insertionBase.y);
    }

private:
    const DxfBlock *blockNamed(const QByteArray &name) const;

    DxfDrawing m_drawing;
    std::vector<const DxfEntityList *> m_lists;
    DxfDrawSettings m_settings;
};

const DxfBlock *DxfParsedDrawing::blockNamed(const QByteArray &name) const
{
    const auto found = m_drawing.blockIndex.constFind(NameCodec(m_drawing.codec).asciiUpper(name));
    return found == m_drawing.blockIndex.constEnd() ? nullptr : &m_drawing.blocks[*found];
}

bool DxfParsedDrawing::chooseLayout(const QString &name, QString *error)
{
    const NameCodec names(m_drawing.codec);
    QByteArray modelBlock = "*Model_Space";
    if (!name.isEmpty() && name.compare(QLatin1String("model"), Qt::CaseInsensitive) != 0) {
        const QByteArray wanted = m_drawing.codec->fromUnicode(name);
        const auto layout = std::find_if(m_drawing.layouts.begin(), m_drawing.layouts.end(),
                                         [&](const DxfLayout &l) { return names.sameName(l.name, wanted); });
        if (layout == m_drawing.layouts.end()) {
            QStringList known{QStringLiteral("Model")};
            for (const DxfLayout &l : m_drawing.layouts)
                if (l.name.toUpper() != "MODEL")
                    known << names.display(l.name);
            return failBecause(error, QStringLiteral("it has no layout \"%1\"; its layouts are %2")
                                          .arg(name, known.join(QStringLiteral(", "))));
        }
        // The paper space shown last keeps its entities in the ENTITIES
        // section; every other layout's are in its block.
        if (layout->blockName.toUpper() == "*PAPER_SPACE")
            m_lists.push_back(&m_drawing.paperEntities);
        else if (layout->blockName.toUpper() == "*MODEL_SPACE")
            m_lists.push_back(&m_drawing.modelEntities);
        if (const DxfBlock *block = blockNamed(layout->blockName))
            m_lists.push_back(&block->entities);
        return true;
    }
    m_lists.push_back(&m_drawing.modelEntities);
    if (const DxfBlock *block = blockNamed(modelBlock))
        m_lists.push_back(&block->entities);
    return true;
}

void DxfParsedDrawing::chooseLayers(const QString &pattern)
{
    const NameCodec names(m_drawing.codec);
    for (const DxfLayer &layer : m_drawing.layers)
        m_settings.layerWanted.push_back(pattern.isEmpty() || names.matchesPattern(layer.name, pattern));
}

bool DxfParsedDrawing::checkBounds(QString *error) const
{
    InsertBounds bounds(m_drawing);
    double total = 0;
    for (const DxfEntityList *list : m_lists) {
        double drawn = 0;
        int height = 0;
        if (!bounds.measure(*list, &drawn, &height, error))
            return false;
        total += drawn;
    }
    return total <= kMaxDrawnEntities || InsertBounds::tooMany(error);
}

void DxfParsedDrawing::draw(const DrawPass &pass) const
{
    drawDxfEntities(m_drawing, m_lists, m_settings, pass);
}

} // namespace

std::unique_ptr<ParsedDrawing> readDxf(QIODevice &device, DrawingKind kind, qint64 limit,
                                       const ImportOptions &options, QString *error)
{
    std::optional<DxfDrawing> drawing = parseDxf(device, kind, limit, error);
    if (!drawing)
        return nullptr;
    auto parsed = std::make_unique<DxfParsedDrawing>(std::move(*drawing));
    if (!parsed->chooseLayout(options.layout, error) || !parsed->checkBounds(error))
        return nullptr;
    parsed->chooseLayers(options.layers);
    return parsed;
}

} // namespace v2
} // namespace lv
