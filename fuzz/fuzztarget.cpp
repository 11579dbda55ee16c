// One libFuzzer target per reader, each this file with a source of its own
// that names the walk of fuzz_common.h it runs on every input (kFuzzTarget),
// so that this file is compiled once for every target. A broken promise
// aborts, so libFuzzer keeps the input as it keeps a crash.
#include "fuzz_common.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The walk this program runs, defined by the build in the program's own source.
extern const char *const kFuzzTarget;

namespace {

// Qt's warnings about what a fuzzed slide asks of a painter say nothing
// about faults of ours, and printing them would halve the speed.
void keepCriticalMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "qt: %s\n", qPrintable(message));
}

const lvfuzz::Scratch &scratch()
{
    static const lvfuzz::Scratch directory;
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(keepCriticalMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pixmaps need a QGuiApplication. It lives as long as the process, and
    // sees only the program's name: libFuzzer's flags are not Qt's.
    static int qtArgc = *argc > 0 ? 1 : 0;
    static char *qtArgv[] = {*argc > 0 ? (*argv)[0] : nullptr, nullptr};
    static QGuiApplication application(qtArgc, qtArgv);
    if (!scratch().isValid()) {
        std::fprintf(stderr, "lvfuzz: no scratch directory can be made\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const std::string broken = lvfuzz::runTarget(QString::fromLatin1(kFuzzTarget), input, scratch());
    if (!broken.empty()) {
        std::fprintf(stderr, "lvfuzz: %s: broken promise: %s\n", kFuzzTarget, broken.c_str());
        std::abort();
    }
    return 0;
}
