// The viewer's window: the entry list with its filter, the entry drawn
// large, and the information panel, with the menus that open, export,
// extract and change libraries. Questions to the user go through hooks that
// a test may replace, so that every path runs without a person.
#ifndef LVVIEW_MAINWINDOW_H
#define LVVIEW_MAINWINDOW_H

#include "entrymodel.h"
#include "slideview.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QActionGroup;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QSplitter;

namespace lvview {

// The outcome of a change of the library, made on a worker thread.
struct ChangeResult {
    bool ok = false;
    QString error;
    // The rows to select once the library is read again.
    std::vector<int> select;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Hooks for questions; by default dialogs.
    std::function<bool(const QString &question)> confirm;
    std::function<std::optional<QString>(const QString &question, const QString &suggested)> askText;

    // Opens path (any kind) and shows entry (NAME, =NAME or #N) if given;
    // false when the file or the entry cannot be shown, the reason then in
    // the window's notice.
    bool openFile(const QString &path, const QString &entry = QString());
    const OpenedFile &openedFile() const { return *m_file; }
    QString notice() const;

    int currentRow() const;
    std::vector<int> selectedRows() const;
    void selectRow(int row);
    void setFilterText(const QString &text);
    void setNameEncoding(const QString &name);
    QString nameEncodingName() const { return m_encodingName; }
    void setBackground(Background background);

    // Writes the entry shown as PNG (or any picture format Qt writes) or, for
    // a file ending in .svg, SVG, at size (a side of 0 follows the entry's
    // proportions); false with the reason in *error.
    bool exportShown(const QString &path, QSize size, QString *error) const;
    // The picture of the entry shown at size, as export and copy make it.
    QImage shownPicture(QSize size) const;
    // Puts the picture of the entry shown on the clipboard, at its own size
    // (at most 4096 pixels a side).
    void copyShown();
    // Writes the selected entries into directory, byte for byte, named as
    // the tool's extract names them; the paths written go to *written.
    bool extractSelected(const QString &directory, QStringList *written, QString *error);

    // Changes of the library, made off the interface thread; each ends with
    // changeFinished.
    void addFiles(const QStringList &files, int position);
    void deleteSelected();
    void renameCurrent(const QString &newName);
    void moveCurrent(int delta);
    bool isChanging() const { return m_change.isRunning(); }

    EntryModel *entryModel() const { return m_entries; }
    EntryFilterModel *filterModel() const { return m_filter; }
    QListView *entryList() const { return m_list; }
    SlideView *slideView() const { return m_view; }
    QPlainTextEdit *infoPanel() const { return m_info; }
    QLineEdit *filterEdit() const { return m_filterEdit; }
    QStringList recentFiles() const { return m_recent; }

Q_SIGNALS:
    void changeFinished(bool ok, const QString &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenus();
    void buildLayout();
    void restoreSettings();
    void saveSettings() const;
    void rememberRecent(const QString &path);
    void fillRecentMenu();
    void showFileNotice();
    void showCurrentEntry();
    void updateActions();
    bool readFile(const QString &path);
    void reopen(const std::vector<int> &select);
    void watchFile();
    void fileChangedOnDisk();
    void runChange(const QString &what, std::function<ChangeResult()> change);
    void finishChange();
    int rowAt(const QModelIndex &proxyIndex) const;

    void chooseAndOpen();
    void chooseAndExport();
    void chooseAndExtract();
    void chooseAndAdd();
    void askAndRename();
    void askAndDelete();

    std::shared_ptr<OpenedFile> m_file;
    QString m_encodingName = QStringLiteral("auto");
    EntryModel *m_entries = nullptr;
    EntryFilterModel *m_filter = nullptr;
    QListView *m_list = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    SlideView *m_view = nullptr;
    QPlainTextEdit *m_info = nullptr;
    QLabel *m_notice = nullptr;
    QSplitter *m_splitter = nullptr;
    QMenu *m_recentMenu = nullptr;
    QActionGroup *m_backgroundGroup = nullptr;
    QActionGroup *m_encodingGroup = nullptr;
    QList<QAction *> m_entryActions;
    QList<QAction *> m_changeActions;
    QStringList m_recent;
    QString m_fileNotice;
    QString m_entryNotice;
    QFutureWatcher<ChangeResult> m_change;
    QFileSystemWatcher m_watcher;
    // A change still running after a moment is likely waiting for the
    // library's lock; the window says so then.
    QTimer m_busyTimer;
};

} // namespace lvview

#endif
