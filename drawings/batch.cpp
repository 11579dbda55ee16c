// Making slides of many drawings at once, on every core, and putting them
// into a slide library in one change.
#include "LvImagesCore.h"
#include "fileio/failure_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lv {
inline namespace v2 {

namespace {

// Finished drawings, handed from the workers to the thread that asked.
class Finished
{
public:
    void put(int index)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done.push_back(index);
        }
        m_ready.notify_one();
    }
    int take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_done.empty(); });
        const int index = m_done.front();
        m_done.pop_front();
        return index;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<int> m_done;
};

int threadsFor(int jobs, int drawings)
{
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return std::max(1, std::min(jobs > 0 ? jobs : cores, drawings));
}

// What a worker does with each drawing it made: worker is its number, from
// 0, index the drawing's place in the list.
using FinishDrawing = std::function<void(int worker, size_t index, const DrawingImport &outcome)>;

// Makes a slide of each drawing on as many threads as jobs asks, handing
// each outcome to finish on the thread that made it, then to progress on the
// calling thread.
std::vector<DrawingImport> importEach(const QStringList &paths, const ImportOptions &options, int threads,
                                      const ImportProgress &progress, const FinishDrawing &finish)
{
    const int total = paths.size();
    std::vector<DrawingImport> outcomes(static_cast<size_t>(total));
    std::atomic<int> next{0};
    Finished finished;
    const auto work = [&](int worker) {
        for (int index = next++; index < total; index = next++) {
            DrawingImport &outcome = outcomes[size_t(index)];
            outcome.path = paths.at(index);
            outcome.imported = importDrawingFile(outcome.path, options, &outcome.error);
            if (finish)
                finish(worker, size_t(index), outcome);
            finished.put(index);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(work, i);
    // Each outcome is written by one worker before it is put, and read here
    // only after it is taken.
    for (int done = 1; done <= total; ++done) {
        const int index = finished.take();
        if (progress)
            progress(outcomes[size_t(index)], done, total);
    }
    for (std::thread &worker : workers)
        worker.join();
    return outcomes;
}

} // namespace

std::vector<DrawingImport> importDrawings(const QStringList &paths, const ImportOptions &options, int jobs,
                                          const ImportProgress &progress)
{
    return importEach(paths, options, threadsFor(jobs, paths.size()), progress, {});
}

namespace {

// The name an entry takes from its drawing, typed as the changes read names:
// the file name without its last suffix, escaped where it would read as
// something else (a leading # or =, a backslash).
std::optional<QString> typedEntryName(const QString &path, const NameCodec &names, QString *error)
{
    const std::optional<QByteArray> stored = names.encoded(QFileInfo(path).completeBaseName(), error);
    if (!stored)
        return std::nullopt;
    return names.display(*stored);
}

} // namespace

std::optional<std::vector<DrawingImport>> importDrawingsIntoLibrary(const QString &library, const QStringList &paths,
                                                                    const ImportOptions &options,
                                                                    const ChangeOptions &change,
                                                                    ExistingName existing, int jobs,
                                                                    const ImportProgress &progress, QString *error)
{
    // Each slide is written under its drawing's own name, so that the
    // library's rules on names (and on two names alike) are the build's and
    // the change's, not decided here. The slides are written as they are
    // made, each thread into a folder of its own (threads that make files in
    // one folder wait on each other), and a name the thread met before into
    // a folder of the slide's own.
    QTemporaryDir slides;
    if (!slides.isValid())
        return nothingBecause(error, QStringLiteral("no folder can be made for the slides: %1").arg(slides.errorString()));
    const int threads = threadsFor(jobs, paths.size());
    std::vector<QSet<QString>> namesWritten(static_cast<size_t>(threads));
    std::vector<QString> slideFiles(size_t(paths.size())), writeFailures(size_t(paths.size()));
    const auto writeSlide = [&](int worker, size_t index, const DrawingImport &outcome) {
        if (!outcome.imported)
            return;
        const QString name = QFileInfo(outcome.path).completeBaseName() + QStringLiteral(".sld");
        QString folder = slides.filePath(QString::number(worker));
        if (namesWritten[size_t(worker)].contains(name))
            folder += QLatin1Char('/') + QString::number(index);
        namesWritten[size_t(worker)].insert(name);
        QFile out(folder + QLatin1Char('/') + name);
        if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly)
            || out.write(outcome.imported->slide) != outcome.imported->slide.size() || !out.flush())
            writeFailures[index] = QStringLiteral("the slide of %1 cannot be written to %2: %3")
                                       .arg(outcome.path, out.fileName(), out.errorString());
        slideFiles[index] = out.fileName();
    };
    std::vector<DrawingImport> outcomes = importEach(paths, options, threads, progress, writeSlide);

    QStringList files, drawings;
    std::vector<NewLibraryEntry> entries;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const DrawingImport &outcome = outcomes[i];
        if (!outcome.imported)
            continue;
        if (!writeFailures[i].isEmpty())
            return nothingBecause(error, writeFailures[i]);
        const QString &file = slideFiles[i];
        files << file;
        drawings << outcome.path;
        QString why;
        const std::optional<QString> name = typedEntryName(outcome.path, change.names, &why);
        if (!name)
            return nothingBecause(error, QStringLiteral("%1: %2").arg(outcome.path, why));
        entries.push_back({*name, file, ImageType::Slide});
    }
    if (files.isEmpty())
        return nothingBecause(error, QStringLiteral("none of the drawings could be made"));
    QString why;
    const bool changed = QFileInfo::exists(library)
                             ? addLibraryEntries(library, entries, 0, change, existing, &why)
                             : buildSlideLibrary(files, library, change, ProgressSink(), &why);
    if (!changed) {
        // The build and the change name the slide files they were given;
        // a person knows them by their drawings.
        for (int i = 0; i < files.size(); ++i)
            why.replace(files.at(i), drawings.at(i));
        return nothingBecause(error, why);
    }
    return outcomes;
}

} // namespace v2
} // namespace lv
