// PDF of the entry shown and the library's catalogue, through the core's PDF
// writers and the durable write every output of the viewer takes.
#include "pdfexport.h"
#include "fileio/files.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>

namespace lvview {

namespace {

const QString kPdfSuffix = QStringLiteral(".pdf");

QString named(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
}

// A PDF written over the file open would destroy what is being exported or
// printed, and the file dialog's own question about replacing it does not
// say so.
bool refuseTheFileOpen(const OpenedFile &file, const QString &path, QString *error)
{
    if (!lv::sameFile(path, file.path()))
        return true;
    *error = QStringLiteral("it is the file open; nothing is written over it");
    return false;
}

// A path beside the file open.
QString besideOpenFile(const OpenedFile &file, const QString &name)
{
    return QFileInfo(file.path()).dir().filePath(name);
}

} // namespace

bool exportsAsPdf(const EntryContent &content)
{
    return content.kind == EntryContent::Kind::Slide || content.kind == EntryContent::Kind::Bitmap;
}

lv::PdfPage entryPdfPage(const OpenedFile &file, int row)
{
    lv::PdfPage page;
    page.size = QPageSize(QPageSize::A4);
    page.orientation = lv::PageOrientation::FromShape;
    page.background = Qt::white;
    page.title = file.label(row);
    return page;
}

QString proposedEntryPdfPath(const OpenedFile &file, int row)
{
    if (!file.isLibrary())
        return besideOpenFile(file, QFileInfo(file.path()).completeBaseName() + kPdfSuffix);
    const lv::LibraryEntry &entry = file.listing().entries.at(size_t(row));
    return besideOpenFile(file, lv::libraryEntryFileStem(file.listing(), entry) + kPdfSuffix);
}

bool exportEntryPdf(const OpenedFile &file, int row, const EntryContent &content, const QString &path,
                    QString *error)
{
    if (!exportsAsPdf(content)) {
        *error = QStringLiteral("only a slide or a bitmap is exported as PDF");
        return false;
    }
    if (!refuseTheFileOpen(file, path, error))
        return false;
    const lv::PdfPage page = entryPdfPage(file, row);
    if (content.kind == EntryContent::Kind::Bitmap) {
        const std::optional<QByteArray> pdf = lv::renderBitmapPdf(content.bitmap, page, error);
        return pdf && lv::writeFileDurably(path, *pdf, error);
    }
    // A slide cut short is written as drawn up to the cut, as the view shows
    // it and its notice says.
    const std::optional<lv::SlidePdf> pdf = lv::renderSlidePdf(content.slide->slide, page, error);
    return pdf && lv::writeFileDurably(path, pdf->pdf, error);
}

bool hasCatalogue(const OpenedFile &file)
{
    return file.isLibrary() && file.entryCount() > 0;
}

lv::CatalogueLayout catalogueLayout()
{
    lv::CatalogueLayout layout;
    layout.columns = 4;
    layout.rows = 6;
    layout.background = Qt::white;
    return layout;
}

lv::NameEncoding catalogueNameEncoding(const OpenedFile &file)
{
    return lv::NameEncoding::codec(file.listing().names.codec());
}

QString proposedCataloguePath(const OpenedFile &file)
{
    return besideOpenFile(file, QFileInfo(file.path()).completeBaseName() + kPdfSuffix);
}

std::optional<int> printCatalogue(const OpenedFile &file, QPagedPaintDevice &device, const QString &outputFile,
                                  const lv::CatalogueProgress &progress, QString *error)
{
    QString why;
    if (!outputFile.isEmpty() && !refuseTheFileOpen(file, outputFile, &why)) {
        *error = named(outputFile, why);
        return std::nullopt;
    }
    const std::optional<int> pages = lv::paintLibraryCatalogue(device, file.path(), catalogueLayout(),
                                                               catalogueNameEncoding(file), progress, &why);
    if (!pages)
        *error = named(file.path(), why);
    return pages;
}

std::optional<int> writeCataloguePdf(const OpenedFile &file, const QString &path,
                                     const lv::CatalogueProgress &progress, QString *error)
{
    QString why;
    if (!refuseTheFileOpen(file, path, &why)) {
        *error = named(path, why);
        return std::nullopt;
    }
    std::optional<int> pages;
    QString catalogueWhy;
    const auto write = [&](QIODevice &device, QString *) {
        pages = lv::writeLibraryCatalogue(device, file.path(), QPageSize(QPageSize::A4), lv::PageOrientation::Portrait,
                                          catalogueLayout(), catalogueNameEncoding(file), progress, &catalogueWhy);
        return pages.has_value();
    };
    if (lv::writeFileDurably(path, write, &why))
        return pages;
    // The core's refusal is about the library; anything else, about the PDF.
    *error = catalogueWhy.isEmpty() ? named(path, why) : named(file.path(), catalogueWhy);
    return std::nullopt;
}

} // namespace lvview
