// The viewer's window: wiring the entry list, the view and the panel to the
// opened file, and the menus to the core's exports and changes.
#include "mainwindow.h"

#include "entryinfo.h"
#include "viewersettings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace lvview {

namespace {

// The longest side copied to the clipboard or proposed for export, when the
// entry's own size is larger.
constexpr int kMaxCopiedSide = 4096;
// A change of a small library takes far less; one still running is waiting.
constexpr int kBusyAfterMilliseconds = 400;

const char *const kEncodings[] = {"auto", "locale", "big5", "gbk", "shift_jis", "euc-kr", "windows-1252", "utf-8"};

std::optional<lv::NameEncoding> encodingNamed(const QString &name)
{
    QString why;
    return lv::NameEncoding::fromName(name, &why);
}

// A slide library's change picks its entry by position: names may repeat,
// and a position picks exactly the row the user chose.
QString positionSelector(int row)
{
    return QStringLiteral("#%1").arg(row + 1);
}

// Plain text in the typed form the core reads names in: a backslash, or a
// leading "#" or "=", would otherwise read as an escape, a position or an
// exact name. The core writes the text in the library's encoding.
QString typedFromText(const QString &text)
{
    QString typed = text;
    typed.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    if (typed.startsWith(QLatin1Char('#')) || typed.startsWith(QLatin1Char('=')))
        typed.prepend(QLatin1Char('\\'));
    return typed;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_file(std::make_shared<OpenedFile>())
{
    setWindowTitle(QStringLiteral("lvview"));
    setAcceptDrops(true);
    confirm = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("lvview"), question) == QMessageBox::Yes;
    };
    askText = [this](const QString &question, const QString &suggested) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("lvview"), question, QLineEdit::Normal,
                                                   suggested, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    m_entries = new EntryModel(this);
    m_filter = new EntryFilterModel(this);
    m_filter->setSourceModel(m_entries);
    buildLayout();
    buildMenus();
    connect(&m_change, &QFutureWatcher<ChangeResult>::finished, this, &MainWindow::finishChange);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &MainWindow::fileChangedOnDisk);
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(kBusyAfterMilliseconds);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        if (m_change.isRunning())
            statusBar()->showMessage(QStringLiteral("Busy: another change of this library may hold it; "
                                                    "waiting for it (up to %1 s)")
                                         .arg(lv::libraryLockWaitMilliseconds() / 1000.0));
    });
    restoreSettings();
    updateActions();
}

MainWindow::~MainWindow()
{
    // A change under way is let finish: it is written whole or not at all,
    // and the window must not go while its worker reports to it.
    m_change.waitForFinished();
}

void MainWindow::buildLayout()
{
    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #5a3e00; padding: 6px; }"));
    m_notice->hide();

    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setPlaceholderText(QStringLiteral("Filter names (* and ? as patterns)"));
    // Escape clears the filter. (Qt's clear button fades in with an
    // animation that outlives a window closed while it runs.)
    m_filterEdit->installEventFilter(this);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &MainWindow::setFilterText);

    m_list = new QListView(this);
    m_list->setModel(m_filter);
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWrapping(true);
    m_list->setFlow(QListView::LeftToRight);
    // Uniform items let the view lay out any number of rows without asking
    // for each one's picture: only rows in view are drawn, and so requested.
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(m_entries->thumbnailSize());
    m_list->setGridSize(m_entries->thumbnailSize() + QSize(24, 36));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setWordWrap(true);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::showCurrentEntry);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::updateActions);
    // The filter moving rows keeps the view on what is current.
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &MainWindow::showCurrentEntry);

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
    m_splitter->setStretchFactor(1, 1);
    // Room for two columns of thumbnails beside the scroll bar.
    const int twoColumns = 2 * m_list->gridSize().width() + 2 * m_list->frameWidth()
        + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) + 4;
    m_splitter->setSizes({twoColumns, 640, 260});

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
    m_entryActions << file->addAction(QStringLiteral("&Export Picture..."), this, &MainWindow::chooseAndExport,
                                      QKeySequence(QStringLiteral("Ctrl+E")));
    m_entryActions << file->addAction(QStringLiteral("&Copy Picture"), this, &MainWindow::copyShown, QKeySequence::Copy);
    QAction *extract = file->addAction(QStringLiteral("E&xtract Selected..."), this, &MainWindow::chooseAndExtract,
                                       QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    m_changeActions << extract;
    file->addSeparator();
    file->addAction(QStringLiteral("&Quit"), this, &QWidget::close, QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_changeActions << edit->addAction(QStringLiteral("&Add Entries..."), this, &MainWindow::chooseAndAdd,
                                       QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    m_changeActions << edit->addAction(QStringLiteral("&Rename..."), this, &MainWindow::askAndRename, Qt::Key_F2);
    m_changeActions << edit->addAction(QStringLiteral("&Delete..."), this, &MainWindow::askAndDelete,
                                       QKeySequence::Delete);
    m_changeActions << edit->addAction(QStringLiteral("Move &Up"), this, [this] { moveCurrent(-1); },
                                       QKeySequence(QStringLiteral("Ctrl+Up")));
    m_changeActions << edit->addAction(QStringLiteral("Move Dow&n"), this, [this] { moveCurrent(1); },
                                       QKeySequence(QStringLiteral("Ctrl+Down")));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Find..."), this, [this] { m_filterEdit->setFocus(); m_filterEdit->selectAll(); },
                    QKeySequence::Find);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction *zoomIn = view->addAction(QStringLiteral("Zoom &In"), m_view, &SlideView::zoomIn);
    zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    QAction *zoomOut = view->addAction(QStringLiteral("Zoom &Out"), m_view, &SlideView::zoomOut);
    zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    view->addAction(QStringLiteral("&Fit to Window"), m_view, &SlideView::fitToWindow, QKeySequence(Qt::Key_0));
    view->addAction(QStringLiteral("&One to One"), m_view, &SlideView::oneToOne, QKeySequence(Qt::Key_1));
    view->addSeparator();

    QMenu *backgrounds = view->addMenu(QStringLiteral("&Background"));
    m_backgroundGroup = new QActionGroup(this);
    for (Background background : {Background::Black, Background::White, Background::Transparent}) {
        QAction *action = backgrounds->addAction(backgroundName(background));
        action->setCheckable(true);
        action->setData(int(background));
        m_backgroundGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, background] { setBackground(background); });
    }

    QMenu *encodings = view->addMenu(QStringLiteral("Name &Encoding"));
    m_encodingGroup = new QActionGroup(this);
    for (const char *name : kEncodings) {
        const QString encoding = QString::fromLatin1(name);
        QAction *action = encodings->addAction(encoding);
        action->setCheckable(true);
        action->setData(encoding);
        m_encodingGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, encoding] { setNameEncoding(encoding); });
    }

    QAction *grid = view->addAction(QStringLiteral("Entries as &Grid"));
    grid->setCheckable(true);
    grid->setChecked(true);
    connect(grid, &QAction::toggled, this, [this](bool on) {
        m_list->setViewMode(on ? QListView::IconMode : QListView::ListMode);
        m_list->setGridSize(on ? m_entries->thumbnailSize() + QSize(24, 36) : QSize());
        m_list->setIconSize(on ? m_entries->thumbnailSize() : QSize(48, 36));
        m_list->setUniformItemSizes(true);
    });
}

void MainWindow::restoreSettings()
{
    const ViewerSettings settings;
    if (!restoreGeometry(settings.windowGeometry()))
        resize(1200, 800);
    m_splitter->restoreState(settings.splitterState());
    setBackground(settings.background());
    m_encodingName = settings.nameEncoding();
    for (QAction *action : m_encodingGroup->actions())
        action->setChecked(action->data().toString() == m_encodingName);
    m_recent = settings.recentFiles();
    fillRecentMenu();
}

void MainWindow::saveSettings() const
{
    ViewerSettings settings;
    settings.setWindowGeometry(saveGeometry());
    settings.setSplitterState(m_splitter->saveState());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_filterEdit->text().isEmpty()) {
        m_filterEdit->clear();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveSettings();
    event->accept();
}

void MainWindow::rememberRecent(const QString &path)
{
    m_recent = ViewerSettings().rememberRecent(path);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    for (const QString &path : qAsConst(m_recent))
        m_recentMenu->addAction(path, this, [this, path] { openFile(path); });
    m_recentMenu->setEnabled(!m_recent.isEmpty());
}

// Reads path into a new OpenedFile that the list and the thumbnails then
// show, and watches it; whether it opened.
bool MainWindow::readFile(const QString &path)
{
    auto file = std::make_shared<OpenedFile>();
    const bool opened = file->open(path, *encodingNamed(m_encodingName));
    m_file = file;
    m_entries->setFile(m_file);
    m_fileNotice = m_file->message().isEmpty() ? QString()
                                               : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), m_file->message());
    watchFile();
    return opened;
}

bool MainWindow::openFile(const QString &path, const QString &entry)
{
    const bool opened = readFile(path);
    setWindowTitle(QStringLiteral("%1 - lvview").arg(QFileInfo(path).fileName()));
    if (opened)
        rememberRecent(path);
    bool shown = opened;
    int row = m_file->entryCount() > 0 ? 0 : -1;
    if (opened && !entry.isEmpty()) {
        QString why;
        const int found = m_file->find(entry, &why);
        if (found < 0) {
            m_fileNotice = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
            shown = false;
        } else {
            row = found;
        }
    }
    if (row >= 0)
        selectRow(row);
    else
        showCurrentEntry();
    showFileNotice();
    updateActions();
    return shown;
}

void MainWindow::reopen(const std::vector<int> &select)
{
    const QString filter = m_filterEdit->text();
    readFile(m_file->path());
    m_filter->setFilterText(filter);
    QItemSelection selection;
    int current = -1;
    for (const int row : select) {
        if (row < 0 || row >= m_file->entryCount())
            continue;
        const QModelIndex index = m_filter->mapFromSource(m_entries->index(row));
        if (!index.isValid())
            continue;
        selection.select(index, index);
        if (current < 0)
            current = row;
    }
    if (current >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_filter->mapFromSource(m_entries->index(current)),
                                                  QItemSelectionModel::ClearAndSelect);
        m_list->selectionModel()->select(selection, QItemSelectionModel::Select);
    } else if (m_filter->rowCount() > 0) {
        m_list->setCurrentIndex(m_filter->index(0, 0));
    }
    showCurrentEntry();
    showFileNotice();
    updateActions();
}

// Changes rename a new file over the library, so the path is watched again
// after every read.
void MainWindow::watchFile()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_file->path().isEmpty() && QFileInfo::exists(m_file->path()))
        m_watcher.addPath(m_file->path());
}

// Another program (lvimages, say) changed the file: it is read again, so
// that neither the list nor a thumbnail shows what it no longer holds. Our
// own changes read it again when they end.
void MainWindow::fileChangedOnDisk()
{
    if (!m_change.isRunning())
        reopen(selectedRows());
}

void MainWindow::showFileNotice()
{
    QStringList lines;
    if (!m_fileNotice.isEmpty())
        lines << m_fileNotice;
    // The file's notice names the first entry cut short; that one's own is
    // not said twice.
    if (!m_entryNotice.isEmpty() && !m_fileNotice.contains(m_entryNotice))
        lines << m_entryNotice;
    m_notice->setText(lines.join(QLatin1Char('\n')));
    m_notice->setVisible(!lines.isEmpty());
}

QString MainWindow::notice() const
{
    return m_notice->text();
}

int MainWindow::rowAt(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return -1;
    return m_filter->mapToSource(proxyIndex).row();
}

int MainWindow::currentRow() const
{
    return rowAt(m_list->currentIndex());
}

std::vector<int> MainWindow::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        rows.push_back(rowAt(index));
    std::sort(rows.begin(), rows.end());
    if (rows.empty() && currentRow() >= 0)
        rows.push_back(currentRow());
    return rows;
}

void MainWindow::selectRow(int row)
{
    const QModelIndex index = m_filter->mapFromSource(m_entries->index(row));
    if (index.isValid())
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    showCurrentEntry();
}

void MainWindow::showCurrentEntry()
{
    const int row = currentRow();
    const EntryContent content = row >= 0 ? m_file->load(row) : EntryContent();
    m_view->setContent(content);
    m_info->setPlainText(row >= 0 ? describeEntry(*m_file, row, content) : QString());
    m_entryNotice = entryNotice(content);
    showFileNotice();
    updateActions();
}

void MainWindow::updateActions()
{
    const EntryContent &content = m_view->content();
    const bool drawable = content.kind == EntryContent::Kind::Slide || content.kind == EntryContent::Kind::Bitmap;
    for (QAction *action : qAsConst(m_entryActions))
        action->setEnabled(drawable);
    const bool changeable = m_file->isLibrary() && !m_change.isRunning();
    for (QAction *action : qAsConst(m_changeActions))
        action->setEnabled(changeable);
}

void MainWindow::setFilterText(const QString &text)
{
    if (m_filterEdit->text() != text)
        m_filterEdit->setText(text);
    const int row = currentRow();
    m_filter->setFilterText(text);
    // The entry shown stays when it still matches; else the first that does.
    const QModelIndex kept = row >= 0 ? m_filter->mapFromSource(m_entries->index(row)) : QModelIndex();
    if (kept.isValid())
        m_list->setCurrentIndex(kept);
    else if (m_filter->rowCount() > 0)
        m_list->setCurrentIndex(m_filter->index(0, 0));
    showCurrentEntry();
}

void MainWindow::setNameEncoding(const QString &name)
{
    if (!encodingNamed(name))
        return;
    m_encodingName = name;
    for (QAction *action : m_encodingGroup->actions())
        action->setChecked(action->data().toString() == name);
    ViewerSettings().setNameEncoding(name);
    if (m_file->isLibrary())
        reopen(selectedRows());
}

void MainWindow::setBackground(Background background)
{
    m_view->setBackground(background);
    m_entries->setThumbnailBackground(background == Background::White ? QColor(Qt::white) : QColor(Qt::black));
    for (QAction *action : m_backgroundGroup->actions())
        action->setChecked(Background(action->data().toInt()) == background);
    ViewerSettings().setBackground(background);
}

QImage MainWindow::shownPicture(QSize size) const
{
    const EntryContent &content = m_view->content();
    const QColor background = backgroundColour(m_view->background());
    if (content.kind == EntryContent::Kind::Slide) {
        QImage picture;
        if (lv::renderSlideImage(content.slide->slide, size, background, &picture) == lv::DrawOutcome::Rejected)
            return QImage();
        return picture;
    }
    if (content.kind == EntryContent::Kind::Bitmap && lv::pictureSizeAllowed(size, nullptr))
        return lv::fitBitmapImage(content.bitmap, size, background);
    return QImage();
}

bool MainWindow::exportShown(const QString &path, QSize size, QString *error) const
{
    const EntryContent &content = m_view->content();
    if (content.kind == EntryContent::Kind::Slide)
        size = lv::slideImageSize(content.slide->slide, size);
    else if (content.kind == EntryContent::Kind::Bitmap)
        size = lv::bitmapImageSize(content.bitmap, size);
    if (!lv::pictureSizeAllowed(size, error))
        return false;
    const bool svg = QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    if (svg) {
        if (content.kind != EntryContent::Kind::Slide) {
            *error = QStringLiteral("only a slide is exported as SVG; a bitmap is exported as a picture");
            return false;
        }
        QByteArray document;
        if (lv::renderSlideSvg(content.slide->slide, size, backgroundColour(m_view->background()), &document)
            == lv::DrawOutcome::Rejected) {
            *error = QStringLiteral("the slide cannot be drawn");
            return false;
        }
        return lv::writeFileDurably(path, document, error);
    }
    const QImage picture = shownPicture(size);
    if (picture.isNull()) {
        *error = QStringLiteral("the entry cannot be drawn");
        return false;
    }
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    const auto encode = [&](QIODevice &device, QString *why) {
        QImageWriter writer(&device, format);
        if (writer.write(picture))
            return true;
        *why = writer.errorString();
        return false;
    };
    return lv::writeFileDurably(path, encode, error);
}

bool MainWindow::extractSelected(const QString &directory, QStringList *written, QString *error)
{
    if (!m_file->isLibrary()) {
        *error = QStringLiteral("only a library's entries are extracted");
        return false;
    }
    // Every file is named, and checked against what is there, before
    // anything is written, so that a refusal writes nothing.
    QFile library(m_file->path());
    if (!library.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("it cannot be opened: %1").arg(library.errorString());
        return false;
    }
    const lv::ExtractionPlan plan = lv::planExtraction(library, m_file->listing(), selectedRows(), directory);
    if (plan.failed > 0) {
        *error = plan.firstFailure;
        return false;
    }
    QStringList existing;
    for (const lv::ExtractedFile &planned : plan.files)
        if (QFileInfo::exists(planned.path))
            existing << QFileInfo(planned.path).fileName();
    if (!existing.isEmpty()
        && !confirm(QStringLiteral("%1 file(s) in %2 would be replaced, the first %3. Replace them?")
                        .arg(existing.size()).arg(QDir::toNativeSeparators(directory), existing.first()))) {
        *error = QStringLiteral("nothing extracted: files would be replaced");
        return false;
    }
    if (!QDir().mkpath(directory)) {
        *error = QStringLiteral("%1 cannot be created").arg(directory);
        return false;
    }
    for (const lv::ExtractedFile &planned : plan.files) {
        QByteArray bytes;
        if (!lv::readLibraryEntryBytes(library, m_file->listing().entries.at(size_t(planned.index)), &bytes, error)
            || !lv::writeFileDurably(planned.path, bytes, error))
            return false;
        written->append(planned.path);
    }
    return true;
}

void MainWindow::runChange(const QString &what, std::function<ChangeResult()> change)
{
    if (m_change.isRunning() || !m_file->isLibrary())
        return;
    // A change waits for the library's lock as long as another change holds
    // it; the window stays alive meanwhile and says what it waits for.
    statusBar()->showMessage(QStringLiteral("%1...").arg(what));
    m_change.setFuture(QtConcurrent::run(change));
    m_busyTimer.start();
    updateActions();
}

void MainWindow::finishChange()
{
    const ChangeResult result = m_change.result();
    m_busyTimer.stop();
    statusBar()->clearMessage();
    reopen(result.ok ? result.select : selectedRows());
    if (!result.ok) {
        m_fileNotice = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_file->path()), result.error);
        showFileNotice();
    }
    updateActions();
    Q_EMIT changeFinished(result.ok, result.error);
}

void MainWindow::addFiles(const QStringList &files, int position)
{
    const QString library = m_file->path();
    const lv::NameCodec names = m_file->listing().names();
    const bool slideLibrary = m_file->kind() == FileKind::SlideLibrary;
    const int count = m_file->entryCount();
    std::vector<lv::NewLibraryEntry> entries;
    for (const QString &path : files) {
        lv::NewLibraryEntry entry;
        entry.file = path;
        entry.name = typedFromText(QFileInfo(path).completeBaseName());
        if (!slideLibrary)
            entry.type = lv::guessImageType(path).value_or(lv::ImageType::Bitmap);
        entries.push_back(entry);
    }
    runChange(QStringLiteral("Adding"), [=]() {
        ChangeResult result;
        result.ok = lv::addLibraryEntries(library, entries, position, names, lv::ExistingName::Refused, &result.error);
        const int first = position >= 1 && position <= count ? position - 1 : count;
        for (int i = 0; i < int(entries.size()); ++i)
            result.select.push_back(first + i);
        return result;
    });
}

void MainWindow::deleteSelected()
{
    std::vector<int> rows = selectedRows();
    if (rows.empty() || !m_file->isLibrary())
        return;
    const QString question = rows.size() == 1
        ? QStringLiteral("Delete entry \"%1\" from %2?").arg(m_file->label(rows.front()), QFileInfo(m_file->path()).fileName())
        : QStringLiteral("Delete %1 entries from %2?").arg(rows.size()).arg(QFileInfo(m_file->path()).fileName());
    if (!confirm(question))
        return;
    const QString library = m_file->path();
    const lv::NameCodec names = m_file->listing().names();
    const int remaining = m_file->entryCount() - int(rows.size());
    const int after = rows.front();
    QStringList selectors;
    for (const int row : rows)
        selectors << positionSelector(row);
    runChange(QStringLiteral("Deleting"), [=]() {
        ChangeResult result;
        std::vector<QByteArray> deleted;
        result.ok = lv::deleteLibraryEntries(library, selectors, names, &deleted, &result.error);
        if (remaining > 0)
            result.select.push_back(qMin(after, remaining - 1));
        return result;
    });
}

void MainWindow::renameCurrent(const QString &newName)
{
    const int row = currentRow();
    if (row < 0 || !m_file->isLibrary())
        return;
    const QString library = m_file->path();
    const lv::NameCodec names = m_file->listing().names();
    runChange(QStringLiteral("Renaming"), [=]() {
        ChangeResult result;
        result.ok = lv::renameLibraryEntry(library, positionSelector(row), newName, names, &result.error);
        result.select.push_back(row);
        return result;
    });
}

void MainWindow::moveCurrent(int delta)
{
    const int row = currentRow();
    const int target = row + delta;
    if (row < 0 || !m_file->isLibrary() || target < 0 || target >= m_file->entryCount())
        return;
    const QString library = m_file->path();
    const lv::NameCodec names = m_file->listing().names();
    runChange(QStringLiteral("Moving"), [=]() {
        ChangeResult result;
        result.ok = lv::moveLibraryEntries(library, positionSelector(row), target + 1, names, &result.error);
        result.select.push_back(target);
        return result;
    });
}

void MainWindow::chooseAndOpen()
{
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
    const QSize suggested = m_view->proposedPictureSize(kMaxCopiedSide);
    const std::optional<QString> typed =
        askText(QStringLiteral("Size of the picture (WIDTHxHEIGHT, WIDTH or xHEIGHT):"),
                QStringLiteral("%1x%2").arg(suggested.width()).arg(suggested.height()));
    if (!typed)
        return;
    const std::optional<QSize> size = lv::parsePictureSize(*typed);
    QString error;
    if (!size)
        error = QStringLiteral("the size is WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not \"%1\"").arg(*typed);
    else if (exportShown(path, *size, &error))
        return statusBar()->showMessage(QStringLiteral("Exported %1").arg(QDir::toNativeSeparators(path)), 5000);
    QMessageBox::warning(this, QStringLiteral("lvview"), QStringLiteral("%1: %2").arg(path, error));
}

void MainWindow::copyShown()
{
    const QImage picture = shownPicture(m_view->proposedPictureSize(kMaxCopiedSide));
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
    addFiles(files, row >= 0 ? row + 2 : 0);
}

void MainWindow::askAndRename()
{
    const int row = currentRow();
    if (row < 0 || !m_file->isLibrary())
        return;
    const std::optional<QString> name =
        askText(QStringLiteral("New name for \"%1\":").arg(m_file->label(row)), m_file->typedName(row));
    if (name && !name->isEmpty() && *name != m_file->typedName(row))
        renameCurrent(*name);
}

void MainWindow::askAndDelete()
{
    deleteSelected();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            openFile(url.toLocalFile());
            event->acceptProposedAction();
            return;
        }
    }
}

} // namespace lvview
