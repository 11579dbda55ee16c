// The entry list and its thumbnails, drawn by the core on worker threads.
#include "entrymodel.h"

#include <QIcon>
#include <QPixmap>

namespace lvview {

namespace {

// Enough for several screens of a large library at the default size.
constexpr int kCachedPixels = 64 * 1024 * 1024 / 4;

} // namespace

EntryModel::EntryModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_cache(kCachedPixels)
{
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

EntryModel::~EntryModel()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void EntryModel::setFile(std::shared_ptr<const OpenedFile> file)
{
    beginResetModel();
    m_file = std::move(file);
    dropThumbnails();
    endResetModel();
}

void EntryModel::setThumbnailSize(QSize size)
{
    if (size == m_thumbnailSize)
        return;
    beginResetModel();
    m_thumbnailSize = size;
    dropThumbnails();
    endResetModel();
}

void EntryModel::setThumbnailBackground(QColor background)
{
    if (background == m_background)
        return;
    m_background = background;
    dropThumbnails();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

// Jobs still queued are for pictures no one will see; those running finish
// and are dropped on arrival, their key no longer pending.
void EntryModel::dropThumbnails()
{
    m_pool.clear();
    m_pending.clear();
    m_cache.clear();
}

int EntryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_file)
        return 0;
    return m_file->entryCount();
}

QVariant EntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_file || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_file->label(row);
    case Qt::ToolTipRole: {
        QString why;
        const QString type = lv::imageTypeName(m_file->type(row)).value_or(QString());
        if (!m_file->entryIsWhole(row, &why))
            return QStringLiteral("%1 (%2): %3").arg(m_file->label(row), type, why);
        return QStringLiteral("%1 (%2)").arg(m_file->label(row), type);
    }
    case Qt::DecorationRole: {
        const QImage picture = cachedThumbnail(row);
        if (!picture.isNull()) {
            // The same picture when selected: a tint would change its colours.
            const QPixmap pixmap = QPixmap::fromImage(picture);
            QIcon icon;
            icon.addPixmap(pixmap, QIcon::Normal);
            icon.addPixmap(pixmap, QIcon::Selected);
            return icon;
        }
        requestThumbnail(row);
        // A blank of the same size keeps the grid still while pictures arrive.
        QPixmap blank(m_thumbnailSize);
        blank.fill(Qt::transparent);
        return blank;
    }
    case TypeRole:
        return int(m_file->type(row));
    case StoredNameRole:
        return m_file->storedName(row);
    default:
        return QVariant();
    }
}

QString EntryModel::cacheKey(int row) const
{
    return QStringLiteral("%1/%2/%3x%4/%5")
        .arg(m_file->generation())
        .arg(row)
        .arg(m_thumbnailSize.width())
        .arg(m_thumbnailSize.height())
        .arg(m_background.rgba(), 0, 16);
}

QImage EntryModel::cachedThumbnail(int row) const
{
    if (!m_file)
        return QImage();
    const QImage *picture = m_cache.object(cacheKey(row));
    return picture ? *picture : QImage();
}

void EntryModel::requestThumbnail(int row) const
{
    const QString key = cacheKey(row);
    if (m_pending.contains(key))
        return;
    m_pending.insert(key);
    const EntrySource source = m_file->source(row);
    const quint64 generation = m_file->generation();
    const QSize size = m_thumbnailSize;
    const QColor background = m_background;
    auto *self = const_cast<EntryModel *>(this);
    m_pool.start([self, source, generation, row, key, size, background]() {
        const QImage picture = entryPicture(loadEntry(source), size, background);
        // Queued to the model's thread; the model waits for its workers
        // before it goes, and a posted call dies with its receiver.
        QMetaObject::invokeMethod(
            self, [self, generation, row, key, picture]() { self->acceptThumbnail(generation, row, key, picture); },
            Qt::QueuedConnection);
    });
}

void EntryModel::acceptThumbnail(quint64 generation, int row, const QString &key, const QImage &picture)
{
    // A picture of another state of the file, or of another size or
    // background than is now asked for, is not kept.
    if (!m_pending.remove(key) || !m_file || generation != m_file->generation() || key != cacheKey(row))
        return;
    m_cache.insert(key, new QImage(picture), qMax(1, picture.width() * picture.height()));
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
    Q_EMIT thumbnailReady(row);
}

bool EntryModel::matchesFilter(int row, const QString &filter) const
{
    if (filter.isEmpty() || !m_file)
        return true;
    if (lv::NameCodec::isPattern(filter) && m_file->isLibrary())
        return m_file->listing().names.matchesPattern(m_file->storedName(row), filter);
    return m_file->label(row).contains(filter, Qt::CaseInsensitive);
}

void EntryFilterModel::setFilterText(const QString &text)
{
    m_text = text;
    invalidateFilter();
}

bool EntryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *entries = qobject_cast<const EntryModel *>(sourceModel());
    return !entries || entries->matchesFilter(sourceRow, m_text);
}

} // namespace lvview
