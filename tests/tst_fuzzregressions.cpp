// Every input on which a fuzz target found a fault (tests/data/fuzz/TARGET/),
// and every seed of the targets' corpora (fuzz/corpus/TARGET/), replayed
// through the walk that target runs (fuzz/fuzz_common.h). Each walk checks
// what the library promises about its results; in the sanitizer build the
// replay also shows that no fixed crash, leak or overflow has come back.
#include "fuzz/fuzz_common.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

const QString kSourceDir = QStringLiteral(LVIMAGES_SOURCE_DIR);
const QString kFindingsDir = kSourceDir + QStringLiteral("/tests/data/fuzz");
const QString kSeedsDir = kSourceDir + QStringLiteral("/fuzz/corpus");

struct FuzzInput {
    std::string target;
    std::string path;
    std::string row;
};

std::ostream &operator<<(std::ostream &out, const FuzzInput &input)
{
    return out << input.target << ": " << input.path;
}

// Row names may hold letters, digits and underscores only.
std::string rowName(const QString &target, const QString &file)
{
    std::string name = (target.mid(int(qstrlen("fuzz_"))) + QLatin1Char('_') + file).toStdString();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

QStringList targetDirectories(const QString &root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::vector<FuzzInput> inputsUnder(const QString &root)
{
    std::vector<FuzzInput> inputs;
    for (const QString &target : targetDirectories(root)) {
        const QDir dir(root + QLatin1Char('/') + target);
        for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name))
            inputs.push_back({target.toStdString(), file.filePath().toStdString(), rowName(target, file.fileName())});
    }
    return inputs;
}

class FuzzInputReplay : public testing::TestWithParam<FuzzInput>
{
protected:
    static const lvfuzz::Scratch &scratch()
    {
        static const lvfuzz::Scratch directory;
        return directory;
    }
};

TEST_P(FuzzInputReplay, KeepsEveryPromise)
{
    const FuzzInput &input = GetParam();
    ASSERT_TRUE(scratch().isValid());
    QFile file(QString::fromStdString(input.path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.path;
    EXPECT_EQ(lvfuzz::runTarget(QString::fromStdString(input.target), file.readAll(), scratch()), "");
}

std::string nameOf(const testing::TestParamInfo<FuzzInput> &info)
{
    return info.param.row;
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzInputReplay, testing::ValuesIn(inputsUnder(kFindingsDir)), nameOf);
INSTANTIATE_TEST_SUITE_P(Seeds, FuzzInputReplay, testing::ValuesIn(inputsUnder(kSeedsDir)), nameOf);

// A fixture filed under a directory that names no target would never run.
TEST(FuzzFixtures, AreFiledUnderTheirTargets)
{
    for (const QString &root : {kFindingsDir, kSeedsDir})
        for (const QString &target : targetDirectories(root))
            EXPECT_TRUE(lvfuzz::isTarget(target)) << (root + QLatin1Char('/') + target).toStdString();
    EXPECT_FALSE(inputsUnder(kSeedsDir).empty());
}

} // namespace
