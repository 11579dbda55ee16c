// The viewer's window: the entry list with its filter, the entry drawn
// large, and the information panel, with the menus that open, export, print,
// extract and change libraries, wired to the classes that do it (the library
// controller, export, PDF and extraction). Questions to the user go through
// hooks that a test may replace, so that every path runs without a person.
#ifndef LVVIEW_MAINWINDOW_H
#define LVVIEW_MAINWINDOW_H

#include "entrylistview.h"
#include "librarycontroller.h"
#include "slideview.h"

#include <QMainWindow>

#include <functional>
#include <optional>
#include <vector>

class QActionGroup;
class QMenu;
class QPlainTextEdit;
class QSplitter;

namespace lvview {

class NoticeBar;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Hooks for questions; by default dialogs.
    std::function<bool(const QString &question)> confirm;
    std::function<std::optional<QString>(const QString &question, const QString &suggested)> askText;

    // Opens path (any kind) and shows entry (NAME, =NAME or #N) if given;
    // false when the file or the entry cannot be shown, the reason then in
    // the window's notice.
    bool openFile(const QString &path, const QString &entry = QString());
    const OpenedFile &openedFile() const { return *m_library->file(); }
    LibraryController *library() const { return m_library; }
    QString notice() const;

    int currentRow() const { return m_list->currentRow(); }
    std::vector<int> selectedRows() const { return m_list->selectedRows(); }
    void selectRow(int row);
    void setFilterText(const QString &text);
    void setNameEncoding(const QString &name);
    QString nameEncodingName() const { return m_library->nameEncodingName(); }
    void setBackground(Background background);

    // Puts the picture of the entry shown on the clipboard, at its own size
    // (at most kMaxProposedSide pixels a side).
    void copyShown();
    // Writes the selected entries into directory, asking before it replaces
    // files there; the paths written go to *written.
    bool extractSelected(const QString &directory, QStringList *written, QString *error);

    EntryModel *entryModel() const { return m_entries; }
    EntryFilterModel *filterModel() const { return m_list->filterModel(); }
    EntryListView *entryList() const { return m_list; }
    SlideView *slideView() const { return m_view; }
    QPlainTextEdit *infoPanel() const { return m_info; }
    QLineEdit *filterEdit() const { return m_filterEdit; }
    QStringList recentFiles() const { return m_recent; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenus();
    void buildLayout();
    void connectLibrary();
    void restoreSettings();
    void saveSettings() const;
    void showRecentFiles(const QStringList &files);
    void showFileNotice();
    void showCurrentEntry();
    void showRereadFile(const std::vector<int> &select);
    void updateActions();

    void chooseAndOpen();
    void chooseAndExport();
    void chooseAndExportPdf();
    void chooseAndPrintCatalogue();
    void chooseAndSaveCatalogue(const OpenedFile &file);
    void chooseAndExtract();
    void chooseAndAdd();
    void chooseAndImport();
    void askAndRename();
    void askAndDelete();
    void moveCurrent(int delta);

    LibraryController *m_library = nullptr;
    EntryModel *m_entries = nullptr;
    EntryListView *m_list = nullptr;
    FilterEdit *m_filterEdit = nullptr;
    SlideView *m_view = nullptr;
    QPlainTextEdit *m_info = nullptr;
    NoticeBar *m_notice = nullptr;
    QSplitter *m_splitter = nullptr;
    QMenu *m_recentMenu = nullptr;
    QActionGroup *m_backgroundGroup = nullptr;
    QActionGroup *m_encodingGroup = nullptr;
    QList<QAction *> m_entryActions;
    QList<QAction *> m_changeActions;
    QAction *m_catalogueAction = nullptr;
    QStringList m_recent;
    QString m_entryNotice;
};

} // namespace lvview

#endif
