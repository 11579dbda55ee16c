// Several processes change one library at once, many times each, and lose
// nothing: every change acknowledged with exit status 0 is in the library,
// nothing else is, every entry holds its bytes, and no backup, temporary or
// lock file is left. Each process works on names of its own, so the library
// the changes must leave follows from the commands alone, whatever order the
// lock lets them through in; no change may fail, since each waits for the
// others (--wait, a minute by default).
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using lvtest::operator<<;

constexpr int kProcesses = 5;
constexpr int kRounds = 4; // each process runs its row's operations this many times over

enum class Operation { Add, Delete, Rename };

// One command of one process. Each process has names of its own: it adds
// entry item under name, deletes the entry called name, or renames the
// entry called name to newName.
struct Step {
    Operation operation;
    int item;
    QString name;
    QString newName;
};

QString entryName(int process, int item, bool renamed = false)
{
    return QStringLiteral("P%1%2%3").arg(process).arg(renamed ? 'R' : 'N').arg(item, 2, 10, QLatin1Char('0'));
}

// The commands of one process: the row's operations, round after round. An
// add makes a new entry; a delete removes the entry the process added first
// among those it still has; a rename renames the first it has not renamed.
std::vector<Step> script(int process, const std::vector<Operation> &operations)
{
    std::vector<Step> steps;
    std::vector<Step> present; // the process's entries, oldest first, as adds made them
    int added = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (Operation operation : operations) {
            if (operation == Operation::Add) {
                const Step step{operation, added, entryName(process, added), QString()};
                ++added;
                steps.push_back(step);
                present.push_back(step);
                continue;
            }
            if (operation == Operation::Delete) {
                if (present.empty())
                    continue;
                steps.push_back({operation, present.front().item, present.front().name, QString()});
                present.erase(present.begin());
                continue;
            }
            for (Step &entry : present) {
                if (!entry.newName.isEmpty())
                    continue;
                entry.newName = entryName(process, entry.item, true);
                steps.push_back({operation, entry.item, entry.name, entry.newName});
                entry.name = entry.newName;
                break;
            }
        }
    }
    return steps;
}

struct StressRow {
    const char *name;
    const char *library; // its file name
    QByteArray start;    // what it holds before: entries no process touches
    std::map<QByteArray, QByteArray> startEntries;
    std::vector<Operation> operations;
    // The bytes process stores as its entry item.
    std::function<QByteArray(int process, int item)> entryBytes;
    // The program and its arguments for a step.
    std::function<QStringList(const QString &library, const Step &step, const QString &data)> command;
};

const QByteArray kKept = varyingBytes(1234, 99);

// Bytes of every size up to a few KiB, different for every entry.
QByteArray imageBytes(int process, int item)
{
    return varyingBytes(700 + 131 * item + 17 * process, process * 100 + item);
}

// Slides of every length up to a few hundred vectors, different for every entry.
QByteArray slideBytes(int process, int item)
{
    SlideBuilder slide;
    for (int i = 0; i <= 3 * item + process; ++i)
        slide.vector(i, process, 100 * item, i + 7);
    return slide.end().build();
}

const QByteArray kKeptSlide = SlideBuilder().vector(0, 0, 999, 499).end().build();

// The tool's commands.
QStringList toolCommand(const QString &library, const Step &step, const QString &data)
{
    switch (step.operation) {
    case Operation::Add:
        return {QStringLiteral(LVIMAGES_TOOL), QStringLiteral("add"), library, step.name, data,
                QStringLiteral("--type"), QStringLiteral("bitmap"), QStringLiteral("--force")};
    case Operation::Delete:
        return {QStringLiteral(LVIMAGES_TOOL), QStringLiteral("delete"), library, step.name};
    case Operation::Rename:
        break;
    }
    ADD_FAILURE() << "the tool has no command that renames an entry";
    return {};
}

// The core's functions for either kind, through a small program.
QStringList coreCommand(const QString &library, const Step &step, const QString &data)
{
    switch (step.operation) {
    case Operation::Add:
        return {QStringLiteral(LIBRARYCHANGE), QStringLiteral("add"), library, step.name, data};
    case Operation::Delete:
        return {QStringLiteral(LIBRARYCHANGE), QStringLiteral("delete"), library, step.name};
    case Operation::Rename:
        return {QStringLiteral(LIBRARYCHANGE), QStringLiteral("rename"), library, step.name, step.newName};
    }
    return {};
}

const std::vector<Operation> kAddDelete = {Operation::Add, Operation::Add, Operation::Delete, Operation::Add};
const std::vector<Operation> kAddDeleteRename = {Operation::Add, Operation::Add, Operation::Rename, Operation::Delete,
                                                 Operation::Add};

const StressRow kStressRows[] = {
    {"image_library_add_delete_by_the_tool", "images.ilb", ImageLibraryBuilder().entry("KEPT", 0, kKept).build(),
     {{"KEPT", kKept}}, kAddDelete, imageBytes, toolCommand},
    {"image_library_add_delete_rename", "images.ilb", ImageLibraryBuilder().entry("KEPT", 0, kKept).build(),
     {{"KEPT", kKept}}, kAddDeleteRename, imageBytes, coreCommand},
    {"slide_library_add_delete_rename", "plans.slb", SlideLibraryBuilder().slide("KEPT", kKeptSlide).build(),
     {{"KEPT", kKeptSlide}}, kAddDeleteRename, slideBytes, coreCommand},
};

// Runs the program with its standard output and error appended to log.
int runLogged(const QStringList &command, const QString &log)
{
    std::vector<std::string> words;
    for (const QString &word : command)
        words.push_back(QFile::encodeName(word).toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t child = -1;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs each process's commands one after another and the processes side by
// side, all starting on one signal so that their first commands collide;
// the output of process n goes to log(n). Answers each command's wait status.
std::vector<std::vector<int>> runSideBySide(const std::vector<std::vector<QStringList>> &commands,
                                            const std::function<QString(int)> &log)
{
    std::vector<std::vector<int>> statuses(commands.size());
    std::vector<std::thread> processes;
    bool go = false;
    std::mutex mutex;
    std::condition_variable start;
    for (size_t process = 0; process < commands.size(); ++process)
        processes.emplace_back([&, process] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                start.wait(lock, [&] { return go; });
            }
            for (const QStringList &command : commands[process])
                statuses[process].push_back(runLogged(command, log(int(process))));
        });
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    start.notify_all();
    for (std::thread &process : processes)
        process.join();
    return statuses;
}

bool exitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The library's entries by stored name, read through the core.
std::map<QByteArray, QByteArray> entriesOf(const QString &library)
{
    std::map<QByteArray, QByteArray> entries;
    lv::LibraryListing listing;
    QString why;
    if (!takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), &why), &listing)) {
        ADD_FAILURE() << why.toStdString();
        return entries;
    }
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << library.toStdString();
        return entries;
    }
    for (const lv::LibraryEntry &entry : listing.entries) {
        QByteArray bytes;
        EXPECT_TRUE(takeResult(lv::readLibraryEntryBytes(file, entry, &why), &bytes)) << why.toStdString();
        EXPECT_TRUE(entries.emplace(entry.name, bytes).second) << "two entries named " << entry.name.toStdString();
    }
    return entries;
}

class ConcurrentChanges : public ::testing::TestWithParam<StressRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(root()).mkdir(QStringLiteral("library")));
        ASSERT_TRUE(QDir(root()).mkdir(QStringLiteral("input")));
        ASSERT_TRUE(QDir(root()).mkdir(QStringLiteral("logs")));
        writeTestFile(library(), GetParam().start);
    }

    QString root() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    QString library() const { return root() + QStringLiteral("/library/") + QLatin1String(GetParam().library); }
    QString data(int process, int item) const
    {
        return root() + QStringLiteral("/input/%1.bin").arg(entryName(process, item));
    }
    std::vector<std::vector<Step>> scripts() const
    {
        std::vector<std::vector<Step>> all;
        for (int process = 0; process < kProcesses; ++process)
            all.push_back(script(process, GetParam().operations));
        return all;
    }
    QString log(int process) const { return root() + QStringLiteral("/logs/%1.txt").arg(process); }

private:
    QTemporaryDir m_dir;
};

TEST_P(ConcurrentChanges, EveryAcknowledgedChangeIsKeptAndNothingElse)
{
    const StressRow &row = GetParam();
    const std::vector<std::vector<Step>> steps = scripts();
    for (int process = 0; process < kProcesses; ++process)
        for (const Step &step : steps[size_t(process)])
            if (step.operation == Operation::Add)
                writeTestFile(data(process, step.item), row.entryBytes(process, step.item));

    std::vector<std::vector<QStringList>> commands(kProcesses);
    for (int process = 0; process < kProcesses; ++process)
        for (const Step &step : steps[size_t(process)])
            commands[size_t(process)].push_back(row.command(library(), step, data(process, step.item)));
    const auto begun = std::chrono::steady_clock::now();
    const std::vector<std::vector<int>> statuses = runSideBySide(commands, [&](int process) { return log(process); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();

    // The library the acknowledged changes imply.
    std::map<QByteArray, QByteArray> expected = row.startEntries;
    int failures = 0;
    for (int process = 0; process < kProcesses; ++process) {
        for (size_t i = 0; i < steps[size_t(process)].size(); ++i) {
            const Step &step = steps[size_t(process)][i];
            const int status = statuses[size_t(process)][i];
            const bool acknowledged = exitedCleanly(status);
            EXPECT_TRUE(acknowledged) << commands[size_t(process)][i].join(QLatin1Char(' ')).toStdString()
                                      << ": wait status " << status;
            if (!acknowledged) {
                ++failures;
                continue;
            }
            const QByteArray name = step.name.toLatin1();
            switch (step.operation) {
            case Operation::Add:
                expected[name] = row.entryBytes(process, step.item);
                break;
            case Operation::Delete:
                expected.erase(name);
                break;
            case Operation::Rename:
                expected[step.newName.toLatin1()] = expected[name];
                expected.erase(name);
                break;
            }
        }
        EXPECT_EQ(QString::fromLocal8Bit(readTestFile(log(process))), QString()) << "process " << process;
    }
    EXPECT_EQ(entriesOf(library()), expected);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(root() + QStringLiteral("/library")).entryList(all), QStringList{QLatin1String(row.library)});
    std::printf("%s: %d processes, %zu changes each, %d failed, %zu entries at the end, %.1f s\n", row.name,
                kProcesses, steps.front().size(), failures, expected.size(), seconds);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ConcurrentChanges, ::testing::ValuesIn(kStressRows), lvtest::RowName());

// Processes that create one library at once: exactly one makes it, the
// others find it made and refuse, and it holds the one entry of the one.
TEST(ConcurrentCreations, OneMakesTheLibraryAndTheOthersRefuse)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString root = QFileInfo(temporary.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("library")));
    const QString library = root + QStringLiteral("/library/new.ilb");
    std::vector<std::vector<QStringList>> commands;
    for (int process = 0; process < kProcesses; ++process) {
        const QString data = root + QStringLiteral("/%1.bin").arg(process);
        writeTestFile(data, imageBytes(process, 0));
        commands.push_back({{QStringLiteral(LVIMAGES_TOOL), QStringLiteral("create"), library, entryName(process, 0),
                             data, QStringLiteral("--type"), QStringLiteral("bitmap"), QStringLiteral("--force")}});
    }
    const auto log = [&](int process) { return root + QStringLiteral("/%1.txt").arg(process); };
    const std::vector<std::vector<int>> statuses = runSideBySide(commands, log);

    int made = -1;
    for (int process = 0; process < kProcesses; ++process) {
        const QString err = QString::fromLocal8Bit(readTestFile(log(process)));
        if (exitedCleanly(statuses[size_t(process)][0])) {
            EXPECT_EQ(made, -1) << "processes " << made << " and " << process << " both made the library";
            made = process;
            EXPECT_EQ(err, QString());
            continue;
        }
        EXPECT_TRUE(WIFEXITED(statuses[size_t(process)][0]) && WEXITSTATUS(statuses[size_t(process)][0]) == 1);
        EXPECT_EQ(err, QStringLiteral("lvimages: %1: it already exists; a new library is never written over a file\n")
                           .arg(library));
    }
    ASSERT_NE(made, -1);
    const std::map<QByteArray, QByteArray> expected{{entryName(made, 0).toLatin1(), imageBytes(made, 0)}};
    EXPECT_EQ(entriesOf(library), expected);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(root + QStringLiteral("/library")).entryList(all), QStringList{QStringLiteral("new.ilb")});
}

} // namespace
