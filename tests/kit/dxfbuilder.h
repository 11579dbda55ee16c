// DXF drawings as tests and fuzz targets write them: groups given as text
// ("0 LINE; 8 0; 10 1.5"), written out in DXF's text form or in either of its
// binary forms. The binary forms type each value by its group code's range,
// from this kit's own table.
#ifndef LV_DXFBUILDER_H
#define LV_DXFBUILDER_H

#include <QByteArray>

#include <utility>
#include <vector>

class DxfBuilder
{
public:
    // Appends groups written "CODE VALUE; CODE VALUE; ...": the value is the
    // rest of each part after the code and one space, as the text form would
    // hold it.
    DxfBuilder &groups(const QByteArray &groups);
    // A section around groups, and the end of file.
    DxfBuilder &section(const QByteArray &name, const QByteArray &groups);
    DxfBuilder &end();

    QByteArray text(const QByteArray &lineEnd = "\n") const;
    // With group codes of two bytes, or of one byte (255 escaping to two) as
    // AutoCAD R12 wrote it.
    QByteArray binary(bool oneByteCodes = false) const;

private:
    std::vector<std::pair<int, QByteArray>> m_groups;
};

#endif
