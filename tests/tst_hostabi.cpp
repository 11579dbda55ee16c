// What the host links against: the library's file by its SONAME, and the
// symbols of the host interface, each exactly as it is mangled today. Both
// are read from the built library file itself, so that a change of the
// core API, of the build or of the project's version that would break a
// host already built fails here first.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace {

const QString kLibrary = QStringLiteral(LVIMAGES_LIBRARY);

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString demangled(const QString &symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(symbol.toUtf8().constData(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? QString::fromUtf8(text.get()) : symbol;
}

// The core API's symbols live in namespace lv and may change with its
// version. Weak functions are inline code and template instantiations
// (std::vector's growth, QString::arg) that the compiler kept out of line,
// more or fewer of them with the optimisation; unique objects are inline
// variables (std::piecewise_construct), kept once per process the same way.
// A host never links against them. Every other exported symbol is the
// host's, weak objects included: the host's classes' type information is
// one.
bool isHostSymbol(const QString &type, const QString &symbol)
{
    static const QRegularExpression core(QStringLiteral("^((typeinfo|typeinfo name|vtable) for )?lv::"));
    static const QStringList inlineKinds = {QStringLiteral("W"), QStringLiteral("u")};
    return !inlineKinds.contains(type) && !core.match(demangled(symbol)).hasMatch();
}

QSet<QString> exportedHostSymbols()
{
    QSet<QString> symbols;
    const QString table = runTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), kLibrary});
    for (const QString &line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString symbol = line.section(QLatin1Char(' '), -1);
        if (isHostSymbol(line.section(QLatin1Char(' '), -2, -2), symbol))
            symbols.insert(symbol);
    }
    return symbols;
}

QSet<QString> pinnedHostSymbols()
{
    QFile file(QStringLiteral(LVIMAGES_SOURCE_DIR "/tests/data/hostsymbols.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> symbols;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            symbols.insert(QString::fromLatin1(line));
    return symbols;
}

QString listed(const QSet<QString> &symbols)
{
    QStringList lines;
    for (const QString &symbol : symbols)
        lines << QStringLiteral("  %1  (%2)").arg(symbol, demangled(symbol));
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

TEST(HostInterface, ExportsExactlyThePinnedSymbols)
{
    const QSet<QString> pinned = pinnedHostSymbols();
    ASSERT_GT(pinned.size(), 80) << "tests/data/hostsymbols.txt cannot be read";
    const QSet<QString> exported = exportedHostSymbols();
    ASSERT_FALSE(exported.isEmpty()) << "nm could not read " << kLibrary.toStdString();
    EXPECT_TRUE((pinned - exported).isEmpty()) << "missing:\n" << listed(pinned - exported).toStdString();
    EXPECT_TRUE((exported - pinned).isEmpty()) << "not the host's:\n" << listed(exported - pinned).toStdString();
}

TEST(HostInterface, LibraryIsNamedByItsFirstSoname)
{
    const QString dynamic = runTool(QStringLiteral("readelf"), {QStringLiteral("-d"), kLibrary});
    const QRegularExpressionMatch soname = QRegularExpression(QStringLiteral("\\(SONAME\\)\\s+Library soname: \\[([^\\]]+)\\]")).match(dynamic);
    ASSERT_TRUE(soname.hasMatch()) << dynamic.toStdString();
    EXPECT_EQ(soname.captured(1).toStdString(), "libLvImages.so.1");
}

} // namespace
