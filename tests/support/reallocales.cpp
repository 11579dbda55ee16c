/*
 * Makes real locales with localedef into one temporary directory shared by the whole program,
 * keeps each by name so it is made at most once, and uses them two ways: runLvImagesIn starts the
 * tool with LOCPATH, LANG and LC_ALL naming the locale, and ProcessLocale switches this process's
 * own C locale for a scope. Both take a RealLocale that realLocale has already made, relying on
 * its name, directory and codec.
 */
#include "reallocales.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

QTemporaryDir &localeDirectory()
{
    // A function-local static, so every locale lands in the same directory, which stays until the
    // program ends.
    static QTemporaryDir directory;
    return directory;
}

} // namespace

const RealLocale &realLocale(const char *definition, const char *charmap, const char *codecName)
{
    // Keyed by definition and charmap, so "zh_TW" and "BIG5" give "zh_TW.BIG5"; codecName is not
    // in the key, and a later call with another codecName gets the first one's codec.
    static std::map<QByteArray, std::unique_ptr<RealLocale>> made;
    const QByteArray name = QByteArray(definition) + '.' + charmap;
    auto found = made.find(name);
    if (found != made.end())
        return *found->second;
    auto locale = std::make_unique<RealLocale>();
    locale->name = name;
    locale->directory = localeDirectory().path();
    locale->codec = QTextCodec::codecForName(codecName);
    EXPECT_NE(locale->codec, nullptr) << codecName;
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QString::fromLatin1(definition), QStringLiteral("-f"),
                     QString::fromLatin1(charmap), QDir(locale->directory).filePath(QString::fromLatin1(name))});
    EXPECT_TRUE(localedef.waitForFinished(60000));
    // localedef warns about characters a charmap lacks and answers 1 for it;
    // the locale is made all the same. Whether it works is what counts.
    EXPECT_TRUE(QDir(locale->directory).exists(QString::fromLatin1(name)))
        << "localedef made no " << name.constData() << ": " << localedef.readAll().constData();
    // Stored even when an expectation above failed, so a locale that could not be made is not
    // tried again.
    return *made.emplace(name, std::move(locale)).first->second;
}

ToolResult runLvImagesIn(const RealLocale &locale, const QStringList &args)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), locale.directory);
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale.name));
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale.name));
    // QProcess writes arguments in the locale's encoding of this process.
    QTextCodec *own = QTextCodec::codecForLocale();
    // Swapped only around start(), where the arguments are encoded, then put back so the rest of
    // this process keeps its own codec.
    QTextCodec::setCodecForLocale(locale.codec);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LVIMAGES_TOOL), args);
    QTextCodec::setCodecForLocale(own);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(60000));
    ToolResult run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    // Standard error is decoded in the locale's encoding, while standard output stays raw bytes.
    run.err = locale.codec->toUnicode(process.readAllStandardError());
    return run;
}

ProcessLocale::ProcessLocale(const RealLocale &locale)
{
    // LOCPATH must be set before setlocale for the C library to look in the test directory; m_set
    // is false when setlocale returns null.
    qputenv("LOCPATH", QFile::encodeName(locale.directory));
    m_set = std::setlocale(LC_ALL, locale.name.constData()) != nullptr;
}

ProcessLocale::~ProcessLocale()
{
    // C.UTF-8 is restored whatever the locale was before, and LOCPATH is removed even if it was
    // set earlier.
    std::setlocale(LC_ALL, "C.UTF-8");
    qunsetenv("LOCPATH");
}
