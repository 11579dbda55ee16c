// The host's slide entry points: a slide file or a slide at a file's position
// read into a SlideStruct or a C_SLD holder, and the release of a record's
// block. Reading is the core's; these keep the host's int answers.
#include "LvImagesCore.h"
// The holder releases its block as the core's own records do.
#include "slides/heldslide_p.h"

#include <QFile>

#include <cstring>

int OpenSlideFileHandle(QFile *file, SlideStruct *slide)
{
    if (!file || !slide)
        return 0;
    return lv::readSlide(*file, slide->dataLength, slide, nullptr) ? 1 : 0;
}

C_SLD::C_SLD()
{
    std::memset(&slide, 0, sizeof slide);
}

C_SLD::~C_SLD()
{
    lv::releaseSlideData(slide);
}

bool C_SLD::IsValid()
{
    return slide.data != nullptr;
}

int C_SLD::OpenSLD(QFile *file)
{
    return OpenSlideFileHandle(file, &slide);
}

int C_SLD::OpenSLD(QString path)
{
    return CLvImages::OpenSlideFile(path, &slide);
}

CLvImages::CLvImages() = default;

CLvImages::~CLvImages() = default;

int CLvImages::OpenSlideFile(QString path, SlideStruct *slide)
{
    if (!slide)
        return 0;
    return lv::readSlideFile(path, slide, nullptr) ? 1 : 0;
}

int CLvImages::DestroySlideData(SlideStruct *slide)
{
    if (!slide)
        return 0;
    lv::releaseSlideData(*slide);
    return 0;
}
