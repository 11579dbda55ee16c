// Opening a file of any kind the core reads, and loading its entries.
#include "openedfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <atomic>

namespace lvview {

namespace {

// Counts across the whole process, atomically, so opens on different threads still get distinct
// numbers; the pre-increment makes the first number 1, never the 0 an OpenedFile starts with.
quint64 nextGeneration()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// Wraps the core's sentence as a Failed entry, which entryPicture draws as a "damaged"
// placeholder.
EntryContent failed(const QString &why)
{
    EntryContent content;
    content.kind = EntryContent::Kind::Failed;
    content.error = why;
    return content;
}

// A picture that says in words what stands in place of a drawing.
QImage placeholder(QSize size, QColor background, const QString &text)
{
    // A size Qt cannot allocate, an empty one for instance, gives a null image, which is returned
    // unpainted.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.fill(background);
    QPainter painter(&picture);
    // A translucent or dark background gets a light grey pen and any other a dark grey one; black,
    // with lightness 0, gets light grey.
    const bool dark = background.alpha() < 128 || background.lightness() < 128;
    painter.setPen(dark ? QColor(Qt::lightGray) : QColor(Qt::darkGray));
    // Shrinking by one pixel keeps the right and bottom edges of the frame inside the picture; the
    // text is inset 4 pixels within it.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.drawText(picture.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
    return picture;
}

} // namespace

// A slide file's slide was read at open and is shared here without touching the disk; every other
// kind opens a QFile of its own on each call, so no state is shared with the OpenedFile or another
// thread.
EntryContent loadEntry(const EntrySource &source)
{
    if (source.kind == FileKind::Slide) {
        EntryContent content;
        content.kind = EntryContent::Kind::Slide;
        content.slide = source.slide;
        return content;
    }
    // Nothing open yields empty content of kind None, not a failure.
    if (source.kind == FileKind::None)
        return EntryContent();
    QString why;
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    EntryContent content;
    switch (source.entry.type) {
    case lv::ImageType::Slide: {
        auto holder = std::make_shared<C_SLD>();
        if (!lv::readLibrarySlide(file, source.entry, &holder->slide, &why))
            return failed(why);
        content.kind = EntryContent::Kind::Slide;
        content.slide = holder;
        return content;
    }
    case lv::ImageType::Bitmap: {
        std::optional<QImage> bitmap = lv::readLibraryBitmap(file, source.entry, &why);
        if (!bitmap)
            return failed(why);
        content.kind = EntryContent::Kind::Bitmap;
        content.bitmap = std::move(*bitmap);
        return content;
    }
    // The metafile itself is never read.
    case lv::ImageType::Metafile:
        // Its bytes are checked all the same, so that a metafile cut short
        // says so rather than passing for a whole one.
        if (!lv::checkLibraryEntry(source.entry, file.size(), &why))
            return failed(why);
        content.kind = EntryContent::Kind::Metafile;
        return content;
    }
    // Reached only when the type is none of the three cases the switch handles.
    return failed(QStringLiteral("it is an entry of unknown type %1").arg(int(source.entry.type)));
}

// A bitmap the core cannot fit yields a null image rather than a placeholder; every other kind
// yields a picture, if only a placeholder.
QImage entryPicture(const EntryContent &content, QSize size, QColor background)
{
    switch (content.kind) {
    case EntryContent::Kind::Slide: {
        if (const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(content.slide->slide, size, background, nullptr))
            return picture->image;
        return placeholder(size, background, QStringLiteral("cannot be drawn"));
    }
    case EntryContent::Kind::Bitmap:
        return lv::fitBitmapImage(content.bitmap, size, background, nullptr).value_or(QImage());
    case EntryContent::Kind::Metafile:
        return placeholder(size, background, QStringLiteral("metafile"));
    case EntryContent::Kind::Failed:
        return placeholder(size, background, QStringLiteral("damaged"));
    case EntryContent::Kind::None:
        break;
    }
    return placeholder(size, background, QString());
}

// close() resets everything and takes a generation, then a second one is taken here, so even an
// open that fails leaves a new generation and keeps the path. A file is tried as a library, then
// as a drawing, then as a slide.
bool OpenedFile::open(const QString &path, const lv::NameEncoding &encoding)
{
    close();
    m_path = path;
    m_generation = nextGeneration();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_message = QStringLiteral("it cannot be opened: %1").arg(file.errorString());
        return false;
    }
    QString why;
    const lv::LibraryKind libraryKind = lv::libraryKind(file);
    // A drawing is looked for only when the content is no library.
    if (libraryKind == lv::LibraryKind::Neither && lv::drawingKind(file, nullptr))
        return openDrawing(file);
    if (libraryKind == lv::LibraryKind::Neither) {
        auto slide = std::make_shared<C_SLD>();
        if (!file.seek(0) || !lv::readSlide(file, 0, &slide->slide, nullptr)) {
            // Read again for the core's sentence about a file that is no slide.
            file.seek(0);
            // When checkSlide finds nothing to say, the open still fails, with an empty message.
            if (!lv::checkSlide(file, &why))
                m_message = why;
            return false;
        }
        m_slide = std::move(slide);
        m_kind = FileKind::Slide;
        return true;
    }
    std::optional<lv::LibraryListing> listing = lv::readLibraryListing(file, encoding, &why);
    if (!listing) {
        // The listing is cleared so a failed open shows no entries.
        m_listing = lv::LibraryListing();
        m_message = why;
        return false;
    }
    m_listing = std::move(*listing);
    m_kind = libraryKind == lv::LibraryKind::SlideLibrary ? FileKind::SlideLibrary : FileKind::ImageLibrary;
    // A library cut short still lists every entry; those whose bytes are
    // missing are said so here and again when one is picked.
    int cut = 0;
    QString firstCut;
    // The post-increment is zero only for the first failing entry, so firstCut keeps its sentence
    // while why is overwritten; three cut entries read "3 entries are cut short; the first: …".
    for (const lv::LibraryEntry &entry : m_listing.entries) {
        if (!lv::checkLibraryEntry(entry, m_listing.fileSize, &why) && cut++ == 0)
            firstCut = why;
    }
    if (cut == 1)
        m_message = firstCut;
    else if (cut > 1)
        m_message = QStringLiteral("%1 entries are cut short; the first: %2").arg(cut).arg(firstCut);
    return true;
}

// A drawing is shown as the slide it makes with the import's defaults,
// and what it does not draw is said.
bool OpenedFile::openDrawing(QFile &file)
{
    // The slide bytes the import makes are read back through the core's slide reader, so the view
    // draws those same bytes, which readBytes later hands out.
    QString why;
    const std::optional<lv::ImportedSlide> imported = lv::importDrawing(file, lv::ImportOptions(), &why);
    if (!imported) {
        m_message = why;
        return false;
    }
    QBuffer bytes;
    bytes.setData(imported->slide);
    bytes.open(QIODevice::ReadOnly);
    auto slide = std::make_shared<C_SLD>();
    if (!lv::readSlide(bytes, imported->slide.size(), &slide->slide, &why)) {
        m_message = why;
        return false;
    }
    m_slide = std::move(slide);
    m_drawingSlide = imported->slide;
    m_kind = FileKind::Drawing;
    // The notice names what the import left undrawn and becomes the file's message.
    m_message = lv::notDrawnNotice(imported->report);
    return true;
}

// A new generation here marks pictures made before the close as stale.
void OpenedFile::close()
{
    m_path.clear();
    m_kind = FileKind::None;
    m_message.clear();
    m_listing = lv::LibraryListing();
    m_slide.reset();
    m_drawingSlide.clear();
    m_generation = nextGeneration();
}

// A closed file or one that failed to open has no entries.
int OpenedFile::entryCount() const
{
    if (holdsOneSlide())
        return 1;
    return isLibrary() ? int(m_listing.entries.size()) : 0;
}

// For one slide the index is ignored and the file's name is the label; for a library, at() throws
// std::out_of_range on a bad index.
QString OpenedFile::label(int index) const
{
    if (holdsOneSlide())
        return QFileInfo(m_path).fileName();
    return m_listing.names.label(m_listing.entries.at(size_t(index)).name);
}

QString OpenedFile::typedName(int index) const
{
    return m_listing.names.display(m_listing.entries.at(size_t(index)).name);
}

// A single slide's stored name is its file name in the file system's encoding.
QByteArray OpenedFile::storedName(int index) const
{
    if (holdsOneSlide())
        return QFile::encodeName(QFileInfo(m_path).fileName());
    return m_listing.entries.at(size_t(index)).name;
}

lv::ImageType OpenedFile::type(int index) const
{
    return holdsOneSlide() ? lv::ImageType::Slide : m_listing.entries.at(size_t(index)).type;
}

bool OpenedFile::entryIsWhole(int index, QString *error) const
{
    // A single slide was read whole at open, so it counts as whole.
    if (holdsOneSlide())
        return true;
    return lv::checkLibraryEntry(m_listing.entries.at(size_t(index)), m_listing.fileSize, error);
}

EntrySource OpenedFile::source(int index) const
{
    EntrySource source;
    source.path = m_path;
    // A drawing is handed on as a slide, so loadEntry takes the shared-slide path and never
    // re-imports the drawing.
    source.kind = holdsOneSlide() ? FileKind::Slide : m_kind;
    if (isLibrary())
        source.entry = m_listing.entries.at(size_t(index));
    else
        source.slide = m_slide;
    return source;
}

bool OpenedFile::readBytes(int index, QByteArray *bytes, QString *error) const
{
    // The file is opened before any branch, so even a drawing, whose bytes are already held, fails
    // once its file cannot be opened.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("it cannot be opened: %1").arg(file.errorString());
        return false;
    }
    if (m_kind == FileKind::Drawing) {
        *bytes = m_drawingSlide;
        return true;
    }
    if (m_kind == FileKind::Slide) {
        *bytes = file.readAll();
        return true;
    }
    std::optional<QByteArray> read = lv::readLibraryEntryBytes(file, m_listing.entries.at(size_t(index)), error);
    if (!read)
        return false;
    *bytes = std::move(*read);
    return true;
}

std::optional<int> OpenedFile::find(const QString &typed, QString *error) const
{
    // A single slide is refused too: selectors apply only to libraries.
    if (!isLibrary()) {
        *error = QStringLiteral("it is not a library: it has no entry \"%1\"").arg(typed);
        return std::nullopt;
    }
    return lv::findLibraryEntry(m_listing, typed, error);
}

} // namespace lvview
