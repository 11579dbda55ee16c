// The window's list of entries: thumbnails in a grid (or small pictures
// beside names), shown through the filter typed, and read and set by the
// rows of the open file, whatever the filter hides; and the line the filter
// is typed in.
#ifndef LVVIEW_ENTRYLISTVIEW_H
#define LVVIEW_ENTRYLISTVIEW_H

#include "entrymodel.h"

#include <QLineEdit>
#include <QListView>

#include <vector>

namespace lvview {

class EntryListView : public QListView
{
    Q_OBJECT
public:
    explicit EntryListView(EntryModel *entries, QWidget *parent = nullptr);

    EntryFilterModel *filterModel() const { return m_filter; }
    // Thumbnails in a grid, else small pictures beside the names.
    void setGrid(bool grid);
    // Room for two columns of thumbnails beside the scroll bar.
    int twoColumnsWidth() const;

    // -1 for none.
    int currentRow() const;
    // In order; the current row alone when none is selected.
    std::vector<int> selectedRows() const;
    // Makes row current and the one selected, when the filter shows it.
    void setCurrentRow(int row);
    // Selects those of rows the filter shows, the first of them current;
    // when it shows none of them, the first row shown is current.
    void selectRows(const std::vector<int> &rows);
    // Shows the entries whose names match text: the current one stays when
    // it still matches, else the first that does is current.
    void setFilterText(const QString &text);

private:
    int rowAt(const QModelIndex &proxyIndex) const;
    QModelIndex indexOf(int row) const;

    EntryModel *m_entries;
    EntryFilterModel *m_filter;
};

// Names or patterns typed to filter the list; Escape clears it. (Qt's clear
// button fades in with an animation that outlives a window closed while it
// runs.)
class FilterEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FilterEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace lvview

#endif
