// The entry shown as a page of PDF, and the open library as a catalogue
// printed or written as PDF: what Export as PDF and Print Catalogue do, apart
// from their dialogs. An entry's page is A4, turned to the picture's shape,
// white, titled with the entry's name; a catalogue's is A4 upright, 4 x 6
// entries to a page, its names in the encoding the list shows them in.
// Nothing is ever written over the file open.
#ifndef LVVIEW_PDFEXPORT_H
#define LVVIEW_PDFEXPORT_H

#include "openedfile.h"

#include <QString>

#include <optional>

class QPagedPaintDevice;

namespace lvview {

// Whether the entry has a page of PDF: a slide or a bitmap.
bool exportsAsPdf(const EntryContent &content);
// The page the entry at row of file goes on.
lv::PdfPage entryPdfPage(const OpenedFile &file, int row);
// What Export as PDF proposes: beside the file open, the name lvimages gives
// the entry's file (a slide file's or a drawing's own name) with ".pdf".
QString proposedEntryPdfPath(const OpenedFile &file, int row);
// Writes content, the entry at row of file as loaded, as one page of PDF at
// path. False with the reason in *error, and nothing written, for an entry
// that is neither a slide nor a bitmap, a slide the core does not draw, or a
// path that names the file open, however spelt.
bool exportEntryPdf(const OpenedFile &file, int row, const EntryContent &content, const QString &path,
                    QString *error);

// Whether file has a catalogue: a library with entries.
bool hasCatalogue(const OpenedFile &file);
lv::CatalogueLayout catalogueLayout();
// The encoding the listing of file was read in, whatever way it was chosen,
// so that the catalogue names entries as the list does.
lv::NameEncoding catalogueNameEncoding(const OpenedFile &file);
// What Print Catalogue proposes when there is no printer: beside the
// library, its name with ".pdf".
QString proposedCataloguePath(const OpenedFile &file);
// The catalogue of the library file drawn on device (a printer as its
// dialog set it up), whose output file, if it writes one, is outputFile;
// the number of pages. None, with "PATH: why" in *error naming the file at
// fault, for what the core refuses or an output file that is the library.
std::optional<int> printCatalogue(const OpenedFile &file, QPagedPaintDevice &device, const QString &outputFile,
                                  const lv::CatalogueProgress &progress, QString *error);
// The catalogue of the library file as a PDF at path, replacing what is
// there only once it is written whole; the number of pages. None, with
// "PATH: why" in *error naming the file at fault, for what the core refuses,
// a path that is the library, or a file that cannot be written.
std::optional<int> writeCataloguePdf(const OpenedFile &file, const QString &path,
                                     const lv::CatalogueProgress &progress, QString *error);

} // namespace lvview

#endif
