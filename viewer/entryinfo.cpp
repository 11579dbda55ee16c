// The information panel's text, from the core's description of a slide.
#include "entryinfo.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>

namespace lvview {

namespace {

// describeSlide and entryNotice both use this sentence, so the panel and the notice bar word a
// cut-short slide the same way.
QString cutShortLine()
{
    return QStringLiteral("CUT SHORT: a record runs past the end of the data; "
                          "the picture shows the records before the cut");
}

// Appends the slide's lines after any lines the caller has already added.
void describeSlide(const SlideStruct &slide, QStringList &lines)
{
    const lv::SlideSummary s = lv::summarizeSlide(slide);
    // prepend puts this line at the very top of the panel, above the name and type lines that
    // describeEntry added first.
    if (s.abandoned)
        lines.prepend(cutShortLine());
    lines << QStringLiteral("dimensions: %1 x %2 (highX x highY)").arg(s.header.highX).arg(s.header.highY)
          << QStringLiteral("byte order: %1").arg(s.header.byteOrder == lv::ByteOrder::BigEndian
                                                      ? QStringLiteral("big-endian")
                                                      : QStringLiteral("little-endian"))
          << QStringLiteral("level: %1").arg(s.header.level)
          << QStringLiteral("type: %1").arg(s.header.type)
          << QStringLiteral("id: %1").arg(lv::slideIdText(s.header.id))
          << QStringLiteral("aspect: %1 (stored %2)").arg(s.header.aspectRatio(), 0, 'f', 4).arg(s.header.aspect)
          << QStringLiteral("hardware fill: %1").arg(s.header.hardwareFill)
          << QStringLiteral("record bytes: %1").arg(slide.dataLength)
          << QStringLiteral("records:");
    // Each record kind gets one indented line, with a count that may be zero.
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        lines << QStringLiteral("  %1: %2").arg(lv::slideRecordKindName(lv::SlideRecordKind(k)))
                     .arg(s.records[k]);
    lines << QStringLiteral("polygons: %1").arg(s.polygons);
    // A cut-short slide gets no "ends with" line, because the line at the top already says how it
    // ended. The count of uninterpreted bytes is shown in either case.
    if (!s.abandoned)
        lines << QStringLiteral("ends with: %1").arg(s.ended ? QStringLiteral("end record") : QStringLiteral("end of the data"));
    if (s.unreadBytes > 0)
        lines << QStringLiteral("bytes not interpreted: %1").arg(s.unreadBytes);
}

// The format the bitmap's bytes are stored in, as Qt's reader names it.
QString storedFormat(const OpenedFile &file, int row)
{
    // Reads the entry's stored bytes again and lets QImageReader recognize the format from their
    // content. The result is empty when the bytes cannot be read or no format is recognized, and
    // the caller then leaves the format line out.
    QByteArray bytes;
    QString why;
    if (!file.readBytes(row, &bytes, &why))
        return QString();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QImageReader::imageFormat(&buffer));
}

} // namespace

// A row outside the file's entries gives an empty string. Otherwise the lines start with the name
// and type, followed by the entry's place for a library, and then the lines for its kind of
// content.
QString describeEntry(const OpenedFile &file, int row, const EntryContent &content)
{
    if (row < 0 || row >= file.entryCount())
        return QString();
    QStringList lines;
    lines << QStringLiteral("name: %1").arg(file.label(row));
    // An unnamed type falls back to its number, for example "type-9".
    lines << QStringLiteral("type: %1")
                 .arg(lv::imageTypeName(file.type(row)).value_or(QStringLiteral("type-%1").arg(int(file.type(row)))));
    if (file.isLibrary()) {
        const lv::LibraryEntry &entry = file.listing().entries.at(size_t(row));
        // Rows are counted from zero, so row 0 of 5 entries reads "#1 of 5".
        lines << QStringLiteral("entry: #%1 of %2, at byte %3, %4 bytes")
                     .arg(row + 1).arg(file.entryCount()).arg(entry.position).arg(entry.size);
    }
    switch (content.kind) {
    case EntryContent::Kind::Slide:
        // content.slide is dereferenced, so Slide content must carry a slide.
        describeSlide(content.slide->slide, lines);
        break;
    case EntryContent::Kind::Bitmap: {
        lines << QStringLiteral("picture: %1 x %2 pixels").arg(content.bitmap.width()).arg(content.bitmap.height());
        const QString format = storedFormat(file, row);
        if (!format.isEmpty())
            lines << QStringLiteral("format: %1").arg(format);
        lines << QStringLiteral("depth: %1 bits%2")
                     .arg(content.bitmap.depth())
                     .arg(content.bitmap.hasAlphaChannel() ? QStringLiteral(", with alpha") : QString());
        break;
    }
    case EntryContent::Kind::Metafile:
        lines << QStringLiteral("a metafile: its bytes can be extracted, it is not drawn");
        break;
    case EntryContent::Kind::Failed:
        // The failure goes above the name line so that it is read first.
        lines.prepend(QStringLiteral("CANNOT BE SHOWN: %1").arg(content.error));
        break;
    case EntryContent::Kind::None:
        break;
    }
    return lines.join(QLatin1Char('\n'));
}

// Summarizes the slide again on each call to tell whether it was cut short.
QString entryNotice(const EntryContent &content)
{
    if (content.kind == EntryContent::Kind::Failed)
        return content.error;
    if (content.kind == EntryContent::Kind::Slide && lv::summarizeSlide(content.slide->slide).abandoned)
        return cutShortLine();
    return QString();
}

} // namespace lvview
