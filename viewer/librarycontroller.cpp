// Reading the open file, following it on disk, and changing a library
// through the core on a worker thread.
#include "librarycontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace lvview {

namespace {

// A change of a small library takes far less; one still running is waiting.
constexpr int kBusyAfterMilliseconds = 400;

std::optional<lv::NameEncoding> encodingNamed(const QString &name)
{
    QString why;
    return lv::NameEncoding::fromName(name, &why);
}

QString fileNotice(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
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

LibraryController::LibraryController(QObject *parent)
    : QObject(parent)
    , m_file(std::make_shared<OpenedFile>())
{
    qRegisterMetaType<std::vector<int>>();
    connect(&m_change, &QFutureWatcher<ChangeResult>::finished, this, &LibraryController::finishChange);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LibraryController::fileChangedOnDisk);
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(kBusyAfterMilliseconds);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        if (m_changing)
            Q_EMIT changeWaiting();
    });
}

LibraryController::~LibraryController()
{
    m_change.waitForFinished();
}

bool LibraryController::setNameEncoding(const QString &name)
{
    if (!encodingNamed(name))
        return false;
    m_encodingName = name;
    if (m_file->isLibrary()) {
        open(m_file->path());
        Q_EMIT reread();
    }
    return true;
}

// Reads path into a new OpenedFile, so that the one a model or a worker
// still holds stays as it was, and watches it; whether it opened.
bool LibraryController::open(const QString &path)
{
    auto file = std::make_shared<OpenedFile>();
    const bool opened = file->open(path, *encodingNamed(m_encodingName));
    m_file = file;
    m_notice = m_file->message().isEmpty() ? QString() : fileNotice(path, m_file->message());
    watchFile();
    return opened;
}

std::optional<int> LibraryController::find(const QString &entry)
{
    QString why;
    const std::optional<int> row = m_file->find(entry, &why);
    if (!row)
        m_notice = fileNotice(m_file->path(), why);
    return row;
}

// Changes rename a new file over the library, so the path is watched again
// after every read.
void LibraryController::watchFile()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_file->path().isEmpty() && QFileInfo::exists(m_file->path()))
        m_watcher.addPath(m_file->path());
}

// Another program (lvimages, say) changed the file: it is read again, so
// that nothing shown is what it no longer holds. Our own changes read it
// again when they end.
void LibraryController::fileChangedOnDisk()
{
    if (m_changing)
        return;
    open(m_file->path());
    Q_EMIT reread();
}

// A change waits for the library's lock as long as another change holds it;
// the thread that asked goes on meanwhile.
void LibraryController::runChange(const QString &what, std::function<ChangeResult()> change)
{
    if (m_changing || !m_file->isLibrary())
        return;
    m_changing = true;
    m_change.setFuture(QtConcurrent::run(change));
    m_busyTimer.start();
    Q_EMIT changeStarted(what);
}

void LibraryController::finishChange()
{
    const ChangeResult result = m_change.result();
    m_busyTimer.stop();
    open(m_file->path());
    m_changing = false;
    if (result.ok) {
        if (!result.notice.isEmpty())
            m_notice = fileNotice(m_file->path(), result.notice);
        Q_EMIT changed(result.select);
    } else {
        m_notice = fileNotice(m_file->path(), result.error);
        Q_EMIT reread();
    }
    Q_EMIT changeFinished(result.ok, result.error);
}

lv::ChangeOptions LibraryController::changeOptions() const
{
    return {m_file->listing().names, m_lockWait};
}

void LibraryController::addFiles(const QStringList &files, int position)
{
    const QString library = m_file->path();
    const lv::ChangeOptions options = changeOptions();
    const bool slideLibrary = m_file->kind() == FileKind::SlideLibrary;
    const int count = m_file->entryCount();
    std::vector<lv::NewLibraryEntry> entries;
    for (const QString &path : files) {
        lv::NewLibraryEntry entry;
        entry.file = path;
        entry.name = typedFromText(QFileInfo(path).completeBaseName());
        if (!slideLibrary)
            entry.type = lv::guessImageType(path, nullptr).value_or(lv::ImageType::Bitmap);
        entries.push_back(entry);
    }
    runChange(QStringLiteral("Adding"), [=]() {
        ChangeResult result;
        result.ok = lv::addLibraryEntries(library, entries, position, options, lv::ExistingName::Refused, &result.error);
        const int first = position >= 1 && position <= count ? position - 1 : count;
        for (int i = 0; i < int(entries.size()); ++i)
            result.select.push_back(first + i);
        return result;
    });
}

void LibraryController::importDrawings(const QStringList &drawings)
{
    const QString library = m_file->path();
    const lv::ChangeOptions options = changeOptions();
    const int count = m_file->entryCount();
    runChange(QStringLiteral("Importing"), [=]() {
        ChangeResult result;
        const std::optional<std::vector<lv::DrawingImport>> outcomes = lv::importDrawingsIntoLibrary(
            library, drawings, lv::ImportOptions(), options, lv::ExistingName::Refused, 0, lv::ImportProgress(),
            &result.error);
        result.ok = outcomes.has_value();
        if (!outcomes)
            return result;
        QStringList failed;
        for (const lv::DrawingImport &outcome : *outcomes) {
            if (outcome.imported)
                result.select.push_back(count + int(result.select.size()));
            else
                failed << QStringLiteral("%1: %2").arg(QFileInfo(outcome.path).fileName(), outcome.error);
        }
        if (failed.size() == 1)
            result.notice = failed.first();
        else if (failed.size() > 1)
            result.notice =
                QStringLiteral("%1 drawings could not be made; the first: %2").arg(failed.size()).arg(failed.first());
        return result;
    });
}

void LibraryController::deleteEntries(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    const QString library = m_file->path();
    const lv::ChangeOptions options = changeOptions();
    const int remaining = m_file->entryCount() - int(rows.size());
    const int after = *std::min_element(rows.begin(), rows.end());
    QStringList selectors;
    for (const int row : rows)
        selectors << positionSelector(row);
    runChange(QStringLiteral("Deleting"), [=]() {
        ChangeResult result;
        result.ok = lv::deleteLibraryEntries(library, selectors, options, &result.error).has_value();
        if (remaining > 0)
            result.select.push_back(qMin(after, remaining - 1));
        return result;
    });
}

void LibraryController::renameEntry(int row, const QString &newName)
{
    if (row < 0)
        return;
    const QString library = m_file->path();
    const lv::ChangeOptions options = changeOptions();
    runChange(QStringLiteral("Renaming"), [=]() {
        ChangeResult result;
        result.ok = lv::renameLibraryEntry(library, positionSelector(row), newName, options, &result.error);
        result.select.push_back(row);
        return result;
    });
}

void LibraryController::moveEntry(int row, int delta)
{
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= m_file->entryCount())
        return;
    const QString library = m_file->path();
    const lv::ChangeOptions options = changeOptions();
    runChange(QStringLiteral("Moving"), [=]() {
        ChangeResult result;
        result.ok = lv::moveLibraryEntries(library, positionSelector(row), target + 1, options, &result.error);
        result.select.push_back(target);
        return result;
    });
}

} // namespace lvview
