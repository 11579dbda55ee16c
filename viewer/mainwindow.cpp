// The viewer's window: wiring the entry list, the view and the panel to the
// library controller, and the menus and dialogs to export, PDF, extraction
// and the controller's changes.
#include "mainwindow.h"

#include "entryinfo.h"
#include "noticebar.h"
#include "extraction.h"
#include "pdfexport.h"
#include "pictureexport.h"
#include "viewersettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace lvview {

namespace {

// The names the Name Encoding menu offers, in its order; each action carries its name as a
// QString, which checkChoice compares against the controller's nameEncodingName().
const char *const kEncodings[] = {"auto", "locale", "big5", "gbk", "shift_jis", "euc-kr", "windows-1252", "utf-8"};

// One of a group of checkable actions in menu, of which one is checked; it
// carries its value as data.
void addChoice(QMenu *menu, QActionGroup *group, const QString &text, const QVariant &value,
               const std::function<void()> &chosen)
{
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(value);
    // A QActionGroup is exclusive unless told otherwise, so checking this action unchecks the one
    // checked before.
    group->addAction(action);
    // The group is the connection's context: the call to chosen ends with the group, and chosen
    // takes none of triggered's arguments.
    QObject::connect(action, &QAction::triggered, group, chosen);
}

void checkChoice(QActionGroup *group, const QVariant &value)
{
    // Matched by QVariant equality, so value must be of the data's type: an int for backgrounds, a
    // QString for encodings.
    for (QAction *action : group->actions())
        action->setChecked(action->data() == value);
}

// The catalogue is drawn on this thread, page after page, with no way to
// stop it half way: the dialog has no cancel button, and each page it is
// told of lets the window paint.
lv::CatalogueProgress progressIn(QProgressDialog &dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setCancelButton(nullptr);
    // A drawing that ends within a second never shows the dialog.
    dialog.setMinimumDuration(1000);
    // The dialog is captured by reference: the progress returned must not be called after the
    // dialog is gone, and both callers keep the dialog on the stack across the drawing.
    return [&dialog](int done, int pages) {
        // The page count is only known from the call, so the maximum is set on each one; for 3 of
        // 12 pages the bar stands at 3/12.
        dialog.setMaximum(pages);
        dialog.setValue(done);
    };
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_library(new LibraryController(this))
{
    setWindowTitle(QStringLiteral("lvview"));
    setAcceptDrops(true);
    // Every question the window asks goes through confirm and askText; here they answer with
    // message and input dialogs.
    confirm = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("lvview"), question) == QMessageBox::Yes;
    };
    // None when the dialog is cancelled; an accepted empty text is returned as empty, and the
    // callers decide what that means.
    askText = [this](const QString &question, const QString &suggested) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("lvview"), question, QLineEdit::Normal,
                                                   suggested, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    // Made before buildLayout, which hands the model to the list view.
    m_entries = new EntryModel(this);
    buildLayout();
    // After the layout: the menus connect to m_view and m_list, which must exist by then.
    buildMenus();
    connectLibrary();
    // After the menus: it checks actions in the background and encoding groups and fills the
    // recent menu.
    restoreSettings();
    // Last: it reads m_catalogueAction and the view's content, both made above.
    updateActions();
}

// A change waits for the library's lock as long as another change holds it;
// the window stays alive meanwhile and says what it waits for.
void MainWindow::connectLibrary()
{
    // selectedRows() is taken before showRereadFile gives the model the new file, so the rows the
    // user had keep their selection.
    connect(m_library, &LibraryController::reread, this, [this] { showRereadFile(selectedRows()); });
    connect(m_library, &LibraryController::changed, this, &MainWindow::showRereadFile);
    connect(m_library, &LibraryController::changeStarted, this, [this](const QString &what) {
        statusBar()->showMessage(QStringLiteral("%1...").arg(what));
        updateActions();
    });
    connect(m_library, &LibraryController::changeWaiting, this, [this] {
        // The wait in seconds, as a double: 60000 ms reads "60", 1500 ms "1.5".
        statusBar()->showMessage(QStringLiteral("Busy: another change of this library may hold it; "
                                                "waiting for it (up to %1 s)")
                                     .arg(m_library->lockWait().count() / 1000.0));
    });
    // Clears the "Adding..." or busy message; by now isChanging() is false, so updateActions
    // enables the changes again.
    connect(m_library, &LibraryController::changeFinished, this, [this] {
        statusBar()->clearMessage();
        updateActions();
    });
}

void MainWindow::buildLayout()
{
    m_notice = new NoticeBar(this);
    m_filterEdit = new FilterEdit(this);
    // setFilterText only writes to the edit when the text differs, so this connection does not
    // feed itself.
    connect(m_filterEdit, &QLineEdit::textChanged, this, &MainWindow::setFilterText);

    m_list = new EntryListView(m_entries, this);
    // The current row, not the selection, decides what the view and the panel show.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::showCurrentEntry);
    // The selection only decides which actions are enabled; extraction and deletion act on it.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::updateActions);
    // The filter moving rows keeps the view on what is current.
    connect(m_list->filterModel(), &QAbstractItemModel::layoutChanged, this, &MainWindow::showCurrentEntry);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_filterEdit);
    leftLayout->addWidget(m_list);

    m_view = new SlideView(this);
    m_info = new QPlainTextEdit(this);
    m_info->setReadOnly(true);
    m_info->setFocusPolicy(Qt::ClickFocus);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_info);
    // Only the view, at index 1, takes the room the window gains; the list and the panel keep
    // their sizes.
    m_splitter->setStretchFactor(1, 1);
    // Sizes until restoreSettings puts back the splitter state saved at the last close.
    m_splitter->setSizes({m_list->twoColumnsWidth(), 640, 260});

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notice);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    m_list->setFocus();
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."), this, &MainWindow::chooseAndOpen, QKeySequence::Open);
    m_recentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    file->addSeparator();
    // The entry actions need a drawable entry shown; the change actions need a library and no
    // change running (updateActions).
    m_entryActions << file->addAction(QStringLiteral("&Export Picture..."), this, &MainWindow::chooseAndExport,
                                      QKeySequence(QStringLiteral("Ctrl+E")));
    m_entryActions << file->addAction(QStringLiteral("&Copy Picture"), this, &MainWindow::copyShown, QKeySequence::Copy);
    m_entryActions << file->addAction(QStringLiteral("Export as P&DF..."), this, &MainWindow::chooseAndExportPdf);
    m_catalogueAction = file->addAction(QStringLiteral("&Print Catalogue..."), this,
                                        &MainWindow::chooseAndPrintCatalogue, QKeySequence::Print);
    QAction *extract = file->addAction(QStringLiteral("E&xtract Selected..."), this, &MainWindow::chooseAndExtract,
                                       QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    // Extraction counts as a change action: it is offered only for a library, and not while a
    // change runs.
    m_changeActions << extract;
    m_changeActions << file->addAction(QStringLiteral("&Import Drawings..."), this, &MainWindow::chooseAndImport);
    file->addSeparator();
    // Closing goes through closeEvent, which saves the geometry and the splitter.
    file->addAction(QStringLiteral("&Quit"), this, &QWidget::close, QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_changeActions << edit->addAction(QStringLiteral("&Add Entries..."), this, &MainWindow::chooseAndAdd,
                                       QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    m_changeActions << edit->addAction(QStringLiteral("&Rename..."), this, &MainWindow::askAndRename, Qt::Key_F2);
    m_changeActions << edit->addAction(QStringLiteral("&Delete..."), this, &MainWindow::askAndDelete,
                                       QKeySequence::Delete);
    // The controller passes over a move past either end, and a row of -1 when nothing is current.
    m_changeActions << edit->addAction(QStringLiteral("Move &Up"), this, [this] { moveCurrent(-1); },
                                       QKeySequence(QStringLiteral("Ctrl+Up")));
    m_changeActions << edit->addAction(QStringLiteral("Move Dow&n"), this, [this] { moveCurrent(1); },
                                       QKeySequence(QStringLiteral("Ctrl+Down")));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Find..."), this, [this] { m_filterEdit->setFocus(); m_filterEdit->selectAll(); },
                    QKeySequence::Find);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction *zoomIn = view->addAction(QStringLiteral("Zoom &In"), m_view, &SlideView::zoomIn);
    // Plus and Equal both zoom in, so the key works with or without Shift.
    zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    QAction *zoomOut = view->addAction(QStringLiteral("Zoom &Out"), m_view, &SlideView::zoomOut);
    zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    view->addAction(QStringLiteral("&Fit to Window"), m_view, &SlideView::fitToWindow, QKeySequence(Qt::Key_0));
    view->addAction(QStringLiteral("&One to One"), m_view, &SlideView::oneToOne, QKeySequence(Qt::Key_1));
    view->addSeparator();

    QMenu *backgrounds = view->addMenu(QStringLiteral("&Background"));
    m_backgroundGroup = new QActionGroup(this);
    // Each background's data is its int value, the value setBackground checks against.
    for (Background background : {Background::Black, Background::White, Background::Transparent})
        addChoice(backgrounds, m_backgroundGroup, backgroundName(background), int(background),
                  [this, background] { setBackground(background); });
    QMenu *encodings = view->addMenu(QStringLiteral("Name &Encoding"));
    m_encodingGroup = new QActionGroup(this);
    for (const char *name : kEncodings) {
        const QString encoding = QString::fromLatin1(name);
        addChoice(encodings, m_encodingGroup, encoding, encoding, [this, encoding] { setNameEncoding(encoding); });
    }

    QAction *grid = view->addAction(QStringLiteral("Entries as &Grid"));
    grid->setCheckable(true);
    // Checked before the connection is made, so this does not call setGrid.
    grid->setChecked(true);
    connect(grid, &QAction::toggled, m_list, &EntryListView::setGrid);
}

void MainWindow::restoreSettings()
{
    const ViewerSettings settings;
    // A missing or unreadable saved geometry gives 1200 by 800.
    if (!restoreGeometry(settings.windowGeometry()))
        resize(1200, 800);
    m_splitter->restoreState(settings.splitterState());
    setBackground(settings.background());
    // The saved name may be refused; the check below follows the name the controller holds, "auto"
    // then, not the saved one.
    m_library->setNameEncoding(settings.nameEncoding());
    checkChoice(m_encodingGroup, m_library->nameEncodingName());
    showRecentFiles(settings.recentFiles());
}

// Background, encoding and recent files are saved as each changes; only geometry and splitter wait
// for the close.
void MainWindow::saveSettings() const
{
    ViewerSettings settings;
    settings.setWindowGeometry(saveGeometry());
    settings.setSplitterState(m_splitter->saveState());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveSettings();
    event->accept();
}

void MainWindow::showRecentFiles(const QStringList &files)
{
    m_recent = files;
    m_recentMenu->clear();
    // Rebuilt whole from files; each action holds its own copy of the path.
    for (const QString &path : qAsConst(m_recent))
        m_recentMenu->addAction(path, this, [this, path] { openFile(path); });
    m_recentMenu->setEnabled(!m_recent.isEmpty());
}

bool MainWindow::openFile(const QString &path, const QString &entry)
{
    // The model is given the file even when it did not open, so the window shows the file's
    // message in place of the old file.
    const bool opened = m_library->open(path);
    m_entries->setFile(m_library->file());
    setWindowTitle(QStringLiteral("%1 - lvview").arg(QFileInfo(path).fileName()));
    // Only files that opened are remembered; rememberRecent returns the list the menu then shows.
    if (opened)
        showRecentFiles(ViewerSettings().rememberRecent(path));
    // The entry asked for, else the first.
    const std::optional<int> found = opened && !entry.isEmpty() ? m_library->find(entry) : std::nullopt;
    // False when the file did not open, or when an entry was asked for and not found: "#9" of a
    // five-entry library opens the file, selects the first row and returns false, the reason in
    // the notice.
    const bool shown = opened && (entry.isEmpty() || found);
    if (found)
        selectRow(*found);
    else if (openedFile().entryCount() > 0)
        selectRow(0);
    else
        showCurrentEntry();
    showFileNotice();
    updateActions();
    return shown;
}

// The file was read again: the list shows it through the filter typed, with
// the rows select names selected (those the filter shows).
void MainWindow::showRereadFile(const std::vector<int> &select)
{
    m_entries->setFile(m_library->file());
    m_list->filterModel()->setFilterText(m_filterEdit->text());
    // Rows are the model's; the filter is applied again first, as the new file may hold other
    // names.
    m_list->selectRows(select);
    showCurrentEntry();
    showFileNotice();
    updateActions();
}

void MainWindow::showFileNotice()
{
    // Two notices side by side: the controller's, for the file or the last change, and the current
    // entry's.
    m_notice->setNotices(m_library->notice(), m_entryNotice);
}

QString MainWindow::notice() const
{
    return m_notice->text();
}

void MainWindow::selectRow(int row)
{
    m_list->setCurrentRow(row);
    showCurrentEntry();
}

void MainWindow::showCurrentEntry()
{
    const int row = currentRow();
    // An entry is loaded again each time it becomes current; no row gives empty content and an
    // empty panel.
    const EntryContent content = row >= 0 ? openedFile().load(row) : EntryContent();
    m_view->setContent(content);
    m_info->setPlainText(row >= 0 ? describeEntry(openedFile(), row, content) : QString());
    m_entryNotice = entryNotice(content);
    showFileNotice();
    updateActions();
}

void MainWindow::updateActions()
{
    // Actions follow what the view shows, so this runs after every change of the current entry.
    const EntryContent &content = m_view->content();
    const bool drawable = content.kind == EntryContent::Kind::Slide || content.kind == EntryContent::Kind::Bitmap;
    for (QAction *action : qAsConst(m_entryActions))
        action->setEnabled(drawable);
    // runChange passes over a change while one runs, and the actions are disabled meanwhile too.
    const bool changeable = openedFile().isLibrary() && !m_library->isChanging();
    for (QAction *action : qAsConst(m_changeActions))
        action->setEnabled(changeable);
    // The catalogue depends on the file, not the entry.
    m_catalogueAction->setEnabled(hasCatalogue(openedFile()));
}

void MainWindow::setFilterText(const QString &text)
{
    // Called from the edit, the text already matches; called from elsewhere, the edit is brought
    // in line first.
    if (m_filterEdit->text() != text)
        m_filterEdit->setText(text);
    m_list->setFilterText(text);
    // The filter may hide the current row, so the view is shown again.
    showCurrentEntry();
}

void MainWindow::setNameEncoding(const QString &name)
{
    // A name the controller refuses changes no check mark and no setting.
    if (!m_library->setNameEncoding(name))
        return;
    checkChoice(m_encodingGroup, name);
    ViewerSettings().setNameEncoding(name);
}

void MainWindow::setBackground(Background background)
{
    m_view->setBackground(background);
    // Thumbnails get a white or black ground; Transparent gets black.
    m_entries->setThumbnailBackground(background == Background::White ? QColor(Qt::white) : QColor(Qt::black));
    checkChoice(m_backgroundGroup, int(background));
    ViewerSettings().setBackground(background);
}

bool MainWindow::extractSelected(const QString &directory, QStringList *written, QString *error)
{
    // Example of the question: three files, the first a.png, read "3 file(s) in DIR would be
    // replaced, the first a.png"; a no writes nothing.
    const auto mayReplace = [&](const QStringList &existing) {
        return confirm(QStringLiteral("%1 file(s) in %2 would be replaced, the first %3. Replace them?")
                           .arg(existing.size())
                           .arg(QDir::toNativeSeparators(directory), existing.first()));
    };
    // Held: the file may be read again while the question is open.
    const std::shared_ptr<const OpenedFile> file = m_library->file();
    // The selected rows as they are when the question is asked; they index the file held above.
    return extractEntries(*file, selectedRows(), directory, mayReplace, written, error);
}

void MainWindow::moveCurrent(int delta)
{
    // currentRow() is -1 when nothing is current, which moveEntry ignores.
    m_library->moveEntry(currentRow(), delta);
}

void MainWindow::chooseAndOpen()
{
    // Starts in the folder of the most recently opened file, or the dialog's default when none is
    // remembered.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open a slide or a library"),
                                                      m_recent.isEmpty() ? QString() : QFileInfo(m_recent.first()).path());
    if (!path.isEmpty())
        openFile(path);
}

void MainWindow::chooseAndExport()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export picture"), QString(),
                                                      QStringLiteral("PNG picture (*.png);;SVG document (*.svg)"));
    if (path.isEmpty())
        return;
    // The size proposed is the content's; the answer goes through lv::parsePictureSize, and a
    // cancelled question exports nothing.
    const QSize suggested = proposedPictureSize(m_view->content());
    const std::optional<QString> typed =
        askText(QStringLiteral("Size of the picture (WIDTHxHEIGHT, WIDTH or xHEIGHT):"),
                QStringLiteral("%1x%2").arg(suggested.width()).arg(suggested.height()));
    if (!typed)
        return;
    QString error;
    const std::optional<QSize> size = lv::parsePictureSize(*typed, &error);
    // A size that does not parse or an export that fails both leave their reason in error, shown
    // in the warning below.
    if (size && exportPicture(m_view->content(), backgroundColour(m_view->background()), path, *size, &error))
        return statusBar()->showMessage(QStringLiteral("Exported %1").arg(QDir::toNativeSeparators(path)), 5000);
    QMessageBox::warning(this, QStringLiteral("lvview"), QStringLiteral("%1: %2").arg(path, error));
}

void MainWindow::chooseAndExportPdf()
{
    const int row = currentRow();
    // Held: the file may be read again while the dialog is open.
    const std::shared_ptr<const OpenedFile> file = m_library->file();
    // Row and content are taken before the dialog, so what is exported is what was shown when
    // asked.
    const EntryContent content = m_view->content();
    if (row < 0 || !exportsAsPdf(content))
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export as PDF"),
                                                      proposedEntryPdfPath(*file, row),
                                                      QStringLiteral("PDF document (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (exportEntryPdf(*file, row, content, path, &error))
        return statusBar()->showMessage(QStringLiteral("Exported %1").arg(QDir::toNativeSeparators(path)), 5000);
    QMessageBox::warning(this, QStringLiteral("lvview"), QStringLiteral("%1: %2").arg(path, error));
}

void MainWindow::chooseAndPrintCatalogue()
{
    const std::shared_ptr<const OpenedFile> file = m_library->file();
    if (!hasCatalogue(*file))
        return;
    // With no printer set up, nothing is printed; the catalogue is offered as a PDF instead.
    if (QPrinterInfo::availablePrinters().isEmpty())
        return chooseAndSaveCatalogue(*file);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(file->path()).fileName());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A range of 0 to 0 shows a busy bar until the first page sets the maximum; the empty cancel
    // text gives no cancel button.
    QProgressDialog progress(QStringLiteral("Printing the catalogue..."), QString(), 0, 0, this);
    QString error;
    // The dialog may have turned the printer into a PDF file.
    if (printCatalogue(*file, printer, printer.outputFileName(), progressIn(progress), &error))
        return statusBar()->showMessage(QStringLiteral("Printed the catalogue of %1")
                                            .arg(QDir::toNativeSeparators(file->path())), 5000);
    QMessageBox::warning(this, QStringLiteral("lvview"), error);
}

// With no printer set up, the catalogue is written as a PDF to print later.
void MainWindow::chooseAndSaveCatalogue(const OpenedFile &file)
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("No printer: save the catalogue as PDF"),
                                                      proposedCataloguePath(file),
                                                      QStringLiteral("PDF document (*.pdf)"));
    if (path.isEmpty())
        return;
    QProgressDialog progress(QStringLiteral("Writing the catalogue..."), QString(), 0, 0, this);
    QString error;
    if (writeCataloguePdf(file, path, progressIn(progress), &error))
        return statusBar()->showMessage(QStringLiteral("Wrote the catalogue to %1").arg(QDir::toNativeSeparators(path)),
                                        5000);
    QMessageBox::warning(this, QStringLiteral("lvview"), error);
}

void MainWindow::copyShown()
{
    // A null picture, for content that cannot be drawn, leaves the clipboard as it was.
    const QImage picture = copiedPicture(m_view->content(), backgroundColour(m_view->background()));
    if (!picture.isNull())
        QApplication::clipboard()->setImage(picture);
}

void MainWindow::chooseAndExtract()
{
    const QString directory = QFileDialog::getExistingDirectory(this, QStringLiteral("Extract into"));
    if (directory.isEmpty())
        return;
    QStringList written;
    QString error;
    if (extractSelected(directory, &written, &error))
        statusBar()->showMessage(QStringLiteral("Extracted %1 file(s) into %2").arg(written.size()).arg(directory), 5000);
    else
        QMessageBox::warning(this, QStringLiteral("lvview"), error);
}

void MainWindow::chooseAndAdd()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Add entries"));
    if (files.isEmpty())
        return;
    const int row = currentRow();
    // Row r is position r + 1 counted from 1, so r + 2 adds after the current entry: row 2 gives
    // position 4, the first new entry becoming row 3; no current row gives 0, which appends.
    m_library->addFiles(files, row >= 0 ? row + 2 : 0);
}

void MainWindow::chooseAndImport()
{
    const QStringList drawings = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Import drawings"), QString(),
        QStringLiteral("Drawings (*.dxf *.svg *.svgz);;All files (*)"));
    if (!drawings.isEmpty())
        m_library->importDrawings(drawings);
}

void MainWindow::askAndRename()
{
    const int row = currentRow();
    // Held: the file may be read again while the question is open.
    const std::shared_ptr<const OpenedFile> file = m_library->file();
    if (row < 0 || !file->isLibrary())
        return;
    const std::optional<QString> name =
        askText(QStringLiteral("New name for \"%1\":").arg(file->label(row)), file->typedName(row));
    if (name && !name->isEmpty() && *name != file->typedName(row))
        m_library->renameEntry(row, *name);
}

void MainWindow::askAndDelete()
{
    const std::vector<int> rows = selectedRows();
    const OpenedFile &file = openedFile();
    if (rows.empty() || !file.isLibrary())
        return;
    const QString name = QFileInfo(file.path()).fileName();
    // One entry is named by its label; more are counted.
    const QString question = rows.size() == 1
        ? QStringLiteral("Delete entry \"%1\" from %2?").arg(file.label(rows.front()), name)
        : QStringLiteral("Delete %1 entries from %2?").arg(rows.size()).arg(name);
    if (confirm(question))
        m_library->deleteEntries(rows);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted; dropEvent chooses among them.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The first local file opens and the rest are ignored; a drop with no local file is not
    // accepted.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            openFile(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
    }
}

} // namespace lvview
