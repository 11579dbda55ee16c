// The file a viewer has open, of any kind the core reads: a slide file, a
// slide library or an image library, told from its content. It holds the
// listing and the sentence that says what is wrong, and loads entries through
// the core; loading opens a file of its own, so that it may run on any thread.
// A slide file is read once, when it is opened, and its slide shared.
#ifndef LVVIEW_OPENEDFILE_H
#define LVVIEW_OPENEDFILE_H

#include "LvImagesCore.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace lvview {

enum class FileKind {
    None,         // nothing open, or a file that cannot be shown
    Slide,        // one slide file, shown as a library of one entry
    Drawing,      // a DXF drawing or an SVG document, shown as the slide it makes
    SlideLibrary,
    ImageLibrary,
};

// Where one entry's bytes are: enough for a worker thread to load it without
// the OpenedFile, which may be replaced meanwhile.
struct EntrySource {
    QString path;
    FileKind kind = FileKind::None;
    lv::LibraryEntry entry;              // a library's entry
    std::shared_ptr<const C_SLD> slide; // a slide file's slide
};

// One entry loaded for showing.
struct EntryContent {
    enum class Kind {
        None,
        Slide,
        Bitmap,
        Metafile, // the core draws no metafile: shown as a labelled placeholder
        Failed,
    };
    Kind kind = Kind::None;
    std::shared_ptr<const C_SLD> slide;
    QImage bitmap;
    QString error; // the core's sentence, for Failed
};

EntryContent loadEntry(const EntrySource &source);

// The picture of an entry for a thumbnail: the core's picture at size, a
// labelled placeholder for a metafile or an entry that cannot be loaded.
QImage entryPicture(const EntryContent &content, QSize size, QColor background);

class OpenedFile
{
public:
    // Opens path; false when it is no file the viewer shows, with the core's
    // sentence in message(). A library whose directory reads but some of
    // whose entries are cut short opens, with a message about them.
    bool open(const QString &path, const lv::NameEncoding &encoding);
    void close();

    QString path() const { return m_path; }
    FileKind kind() const { return m_kind; }
    bool isLibrary() const { return m_kind == FileKind::SlideLibrary || m_kind == FileKind::ImageLibrary; }
    // A slide file or a drawing: one slide, shown as a library of one entry.
    bool holdsOneSlide() const { return m_kind == FileKind::Slide || m_kind == FileKind::Drawing; }
    // What is wrong with the file, as one sentence; empty when nothing is.
    QString message() const { return m_message; }
    const lv::LibraryListing &listing() const { return m_listing; }
    // Every open gets a number of its own, so that pictures made of an
    // earlier open (or an earlier state of the file) can be told apart.
    quint64 generation() const { return m_generation; }

    int entryCount() const;
    // The entry's name as a label, in the encoding chosen for the names.
    QString label(int index) const;
    // The entry's name in the typed form (NAME, escapes where needed), as
    // the core's changes take it.
    QString typedName(int index) const;
    QByteArray storedName(int index) const;
    lv::ImageType type(int index) const;
    // Whether the entry's bytes lie whole in the file; why not in *error.
    bool entryIsWhole(int index, QString *error) const;
    EntrySource source(int index) const;
    EntryContent load(int index) const { return loadEntry(source(index)); }
    // The entry's bytes exactly as stored (a slide file's whole content; the
    // slide a drawing makes).
    bool readBytes(int index, QByteArray *bytes, QString *error) const;
    // The row a typed selector (NAME, =NAME or #N) picks; none, with why in
    // *error, when it picks nothing.
    std::optional<int> find(const QString &typed, QString *error) const;

private:
    bool openDrawing(QFile &file);

    QString m_path;
    FileKind m_kind = FileKind::None;
    QString m_message;
    lv::LibraryListing m_listing;
    std::shared_ptr<const C_SLD> m_slide;
    QByteArray m_drawingSlide; // the slide a drawing makes, as bytes
    quint64 m_generation = 0;
};

} // namespace lvview

#endif
