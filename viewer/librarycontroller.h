// The file a viewer has open, apart from any window: it reads the file, and
// reads it again when another program changes it or when the encoding of the
// names changes, and it makes the changes a person asks of a library (add,
// delete, rename, move) through the core on a worker thread, one at a time.
// A window follows it through its signals.
#ifndef LVVIEW_LIBRARYCONTROLLER_H
#define LVVIEW_LIBRARYCONTROLLER_H

#include "openedfile.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace lvview {

// The outcome of a change of the library, made on a worker thread.
struct ChangeResult {
    bool ok = false;
    QString error;
    // The rows to select once the library is read again.
    std::vector<int> select;
    // What a person should know of a change that went through (drawings
    // that could not be made and were left out).
    QString notice;
};

class LibraryController : public QObject
{
    Q_OBJECT
public:
    explicit LibraryController(QObject *parent = nullptr);
    // A change under way is let finish: it is written whole or not at all.
    ~LibraryController() override;

    // The encoding entry names are read in, by a name lv::NameEncoding takes
    // ("auto" at first); false, and nothing changed, for a name it does not
    // know. A library open is read again in it (reread).
    bool setNameEncoding(const QString &name);
    QString nameEncodingName() const { return m_encodingName; }

    // Reads path in place of the file open, and watches it; false when it
    // is no file the viewer shows, the reason then in notice().
    bool open(const QString &path);
    // The row a typed selector (NAME, =NAME or #N) picks in the file open;
    // none when it picks nothing, the reason then in notice().
    std::optional<int> find(const QString &entry);
    // The file as last read; a change or a new read replaces it whole.
    std::shared_ptr<const OpenedFile> file() const { return m_file; }
    // What is wrong with the file or with the last change, as "PATH: why";
    // empty when nothing is.
    QString notice() const { return m_notice; }

    // Changes of a library open, by row, off the interface thread. Each is
    // passed over while another runs; one started ends with changeFinished.
    // New entries are named after the files, the name taken as text, and
    // the first stands at position (from 1; 0 or past the end appends).
    void addFiles(const QStringList &files, int position);
    // Slides made of the drawings (DXF, SVG) with the import's defaults,
    // added last, each named after its drawing; drawings that cannot be made
    // are left out and said so in the notice.
    void importDrawings(const QStringList &drawings);
    void deleteEntries(const std::vector<int> &rows);
    void renameEntry(int row, const QString &newName);
    // Moves the entry delta places, not past either end.
    void moveEntry(int row, int delta);
    bool isChanging() const { return m_changing; }
    // How long a change waits for another change of the same library to
    // finish (a minute unless set).
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }
    std::chrono::milliseconds lockWait() const { return m_lockWait; }

Q_SIGNALS:
    // The file was read again as it is (changed by another program, read in
    // another encoding, or left as it was by a change that failed): the
    // rows stand where they stood.
    void reread();
    // A change went through and the file was read again: the rows it made
    // or moved, to select.
    void changed(const std::vector<int> &select);
    // what: "Adding", "Importing", "Deleting", "Renaming" or "Moving".
    void changeStarted(const QString &what);
    // The change started a moment ago still runs: likely it waits for the
    // library's lock, held by another change.
    void changeWaiting();
    void changeFinished(bool ok, const QString &error);

private:
    void watchFile();
    void fileChangedOnDisk();
    void runChange(const QString &what, std::function<ChangeResult()> change);
    void finishChange();
    // What a change of the library open is made with: its names' encoding
    // and the wait.
    lv::ChangeOptions changeOptions() const;

    std::shared_ptr<OpenedFile> m_file;
    QString m_encodingName = QStringLiteral("auto");
    QString m_notice;
    std::chrono::milliseconds m_lockWait = lv::kDefaultLockWait;
    QFutureWatcher<ChangeResult> m_change;
    // From the start of a change until the file is read again after it: the
    // worker's future ends before its end reaches this thread, and the
    // watcher's report of the change's own rename may come in between.
    bool m_changing = false;
    QFileSystemWatcher m_watcher;
    QTimer m_busyTimer;
};

} // namespace lvview

#endif
