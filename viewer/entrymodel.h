// The entries of the open file as a list model: a label per row and a
// thumbnail drawn off the interface thread when a view first asks for it.
// Thumbnails are cached by the file's generation, the row and the size, so
// that pictures of an earlier state of the file are never shown.
#ifndef LVVIEW_ENTRYMODEL_H
#define LVVIEW_ENTRYMODEL_H

#include "openedfile.h"

#include <QAbstractListModel>
#include <QCache>
#include <QColor>
#include <QSet>
#include <QSize>
#include <QSortFilterProxyModel>
#include <QThreadPool>

#include <memory>

namespace lvview {

class EntryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        TypeRole = Qt::UserRole + 1, // lv::ImageType as int
        StoredNameRole,              // QByteArray
    };

    explicit EntryModel(QObject *parent = nullptr);
    ~EntryModel() override;

    // Shows the entries of file (a copy kept by the model).
    void setFile(std::shared_ptr<const OpenedFile> file);
    std::shared_ptr<const OpenedFile> file() const { return m_file; }
    void setThumbnailSize(QSize size);
    QSize thumbnailSize() const { return m_thumbnailSize; }
    void setThumbnailBackground(QColor background);
    QColor thumbnailBackground() const { return m_background; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The thumbnail of row if it is drawn already; a null image otherwise.
    QImage cachedThumbnail(int row) const;
    // Whether row's name matches what is typed in the filter: a pattern with
    // * or ? as the tool takes it, else a part of the label in any case.
    bool matchesFilter(int row, const QString &filter) const;

    // Waits until every thumbnail asked for so far is drawn; their results
    // are then posted to the model and taken when events are processed.
    void waitForWorkers() { m_pool.waitForDone(); }

Q_SIGNALS:
    void thumbnailReady(int row);

private:
    QString cacheKey(int row) const;
    void requestThumbnail(int row) const;
    void acceptThumbnail(quint64 generation, int row, const QString &key, const QImage &picture);
    void dropThumbnails();

    std::shared_ptr<const OpenedFile> m_file;
    QSize m_thumbnailSize = QSize(128, 96);
    QColor m_background = Qt::black;
    // The model's own workers, so that none outlives it.
    mutable QThreadPool m_pool;
    mutable QCache<QString, QImage> m_cache;
    mutable QSet<QString> m_pending;
};

// Hides the rows whose names do not match the filter typed.
class EntryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilterText(const QString &text);
    QString filterText() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
};

} // namespace lvview

#endif
