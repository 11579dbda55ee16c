// Reading a DXF drawing for a slide.
#include "drawings/drawingreader_p.h"
#include "fileio/failure_p.h"

namespace lv {
inline namespace v2 {

std::unique_ptr<ParsedDrawing> readDxf(const QByteArray &, DrawingKind, const ImportOptions &, QString *error)
{
    failBecause(error, QStringLiteral("DXF drawings are not read yet"));
    return nullptr;
}

} // namespace v2
} // namespace lv
