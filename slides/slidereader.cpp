// Reading one slide, header and record data, into a SlideStruct, from a slide
// file or from a block inside a library.
#include "LvImagesCore.h"
#include "heldslide_p.h"
#include "slideformat_p.h"
#include "fileio/failure_p.h"
#include "base/hostpath_p.h"

#include <QFile>

#include <cstring>

namespace lv {
// Reads one slide from a device: the 31 header bytes go straight into the SlideStruct, the test
// number is checked, and the record data goes into a block from odrxAlloc whose size is the total
// length less the header. That length must also fit in what is left to read. readSlideFile treats
// the slide's dataLength on entry as the total length, and checkSlide reads into a probe slide.
// Each failure leaves its reason in *error.
inline namespace v2 {

bool readSlide(QIODevice &device, qint64 totalLength, SlideStruct *slide, QString *error)
{
    // A total length of 0 or less means the device's whole size.
    if (totalLength <= 0) {
        totalLength = device.size();
        if (totalLength < 0)
            return failBecause(error, QStringLiteral("its size cannot be read"));
    }
    // The header is read raw over the struct's first 31 bytes, at the offsets slideformat_p.h
    // asserts. The test number is then compared as stored, before any byte swap.
    const qint64 headerRead = device.read(reinterpret_cast<char *>(slide), kSlideHeaderSize);
    if (headerRead != kSlideHeaderSize)
        return failBecause(error, QStringLiteral("it is too short for a slide header (31 bytes)"));
    if (!isKnownTestNumber(slide->testNumber))
        return failBecause(error, unknownTestNumberWhy(slide->testNumber));
    // For example, a total of 100 bytes leaves 69 bytes of records.
    const qint64 recordLength = totalLength - kSlideHeaderSize;
    if (recordLength < 0)
        return failBecause(error, QStringLiteral("its length of %1 bytes is shorter than a slide header")
                                      .arg(totalLength));
    // A length never sizes a block by itself: it must fit what is left to read.
    const qint64 available = device.size() - device.pos();
    // The length must fit dataLength, which is an int32_t.
    if (recordLength > INT32_MAX)
        return failBecause(error, QStringLiteral("it claims %1 bytes of records, more than a slide holds").arg(recordLength));
    if (recordLength > available)
        return failBecause(error, QStringLiteral("it claims %1 bytes of records but only %2 remain")
                                      .arg(recordLength)
                                      .arg(qMax<qint64>(available, 0)));

    void *block = odrxAlloc(static_cast<size_t>(recordLength));
    if (!block)
        return failBecause(error, QStringLiteral("there is no memory for its %1 bytes of records")
                                      .arg(recordLength));
    slide->data = static_cast<unsigned char *>(block);
    const qint64 dataRead = device.read(static_cast<char *>(block), recordLength);
    // On a short read the block is freed and the whole struct is zeroed, so data no longer points
    // at the freed block.
    if (dataRead != recordLength) {
        odrxFree(block);
        std::memset(slide, 0, sizeof *slide);
        return failBecause(error, QStringLiteral("its records end after %1 of %2 bytes")
                                      .arg(qMax<qint64>(dataRead, 0))
                                      .arg(recordLength));
    }
    slide->dataLength = static_cast<int32_t>(recordLength);
    return true;
}

bool readSlideFile(const QString &path, SlideStruct *slide, QString *error)
{
    QFile file(hostPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    // A dataLength of 0 or less on entry means the file's whole size.
    return readSlide(file, slide->dataLength, slide, error);
}

bool checkSlide(QIODevice &device, QString *error)
{
    HeldSlide probe;
    QString why;
    if (readSlide(device, 0, &probe.slide, &why))
        return true;
    // unknownTestNumberWhy already begins with this phrase, so it is not added twice.
    if (why.startsWith(QLatin1String("it is not a slide")))
        return failBecause(error, why);
    return failBecause(error, QStringLiteral("it is not a slide: %1").arg(why));
}

bool checkSlideFile(const QString &path, QString *error)
{
    QFile file(hostPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return checkSlide(file, error);
}

} // namespace v2
} // namespace lv
