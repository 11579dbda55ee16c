// The entry list: its layout, the file's rows mapped through the filter,
// and the filter's line.
#include "entrylistview.h"

#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace lvview {

namespace {

// Room around a thumbnail in the grid for its name under it.
const QSize kGridMargin(24, 36);
// A picture beside a name, in the list.
const QSize kListIconSize(48, 36);

} // namespace

EntryListView::EntryListView(EntryModel *entries, QWidget *parent)
    : QListView(parent)
    , m_entries(entries)
    , m_filter(new EntryFilterModel(this))
{
    m_filter->setSourceModel(entries);
    setModel(m_filter);
    // The grid first: a view mode sets the movement and flow of its own.
    setGrid(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(true);
}

void EntryListView::setGrid(bool grid)
{
    setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    setGridSize(grid ? m_entries->thumbnailSize() + kGridMargin : QSize());
    setIconSize(grid ? m_entries->thumbnailSize() : kListIconSize);
    // Uniform items let the view lay out any number of rows without asking
    // for each one's picture: only rows in view are drawn, and so requested.
    setUniformItemSizes(true);
}

int EntryListView::twoColumnsWidth() const
{
    return 2 * gridSize().width() + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
        + 4;
}

int EntryListView::rowAt(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return -1;
    return m_filter->mapToSource(proxyIndex).row();
}

QModelIndex EntryListView::indexOf(int row) const
{
    return m_filter->mapFromSource(m_entries->index(row));
}

int EntryListView::currentRow() const
{
    return rowAt(currentIndex());
}

std::vector<int> EntryListView::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.push_back(rowAt(index));
    std::sort(rows.begin(), rows.end());
    if (rows.empty() && currentRow() >= 0)
        rows.push_back(currentRow());
    return rows;
}

void EntryListView::setCurrentRow(int row)
{
    const QModelIndex index = indexOf(row);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void EntryListView::selectRows(const std::vector<int> &rows)
{
    QItemSelection selection;
    QModelIndex current;
    for (const int row : rows) {
        const QModelIndex index = row >= 0 && row < m_entries->rowCount() ? indexOf(row) : QModelIndex();
        if (!index.isValid())
            continue;
        selection.select(index, index);
        if (!current.isValid())
            current = index;
    }
    if (current.isValid()) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        selectionModel()->select(selection, QItemSelectionModel::Select);
    } else if (m_filter->rowCount() > 0) {
        setCurrentIndex(m_filter->index(0, 0));
    }
}

void EntryListView::setFilterText(const QString &text)
{
    const int row = currentRow();
    m_filter->setFilterText(text);
    const QModelIndex kept = row >= 0 ? indexOf(row) : QModelIndex();
    if (kept.isValid())
        setCurrentIndex(kept);
    else if (m_filter->rowCount() > 0)
        setCurrentIndex(m_filter->index(0, 0));
}

FilterEdit::FilterEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Filter names (* and ? as patterns)"));
}

void FilterEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace lvview
