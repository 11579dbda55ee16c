// Pictures of a few dozen to a few hundred bytes whose headers claim more
// pixels than the library decodes (2^26), one or more for every format Qt
// reads on this system, each written the way its format lays it out.
#ifndef LV_TEST_HUGEPICTURES_H
#define LV_TEST_HUGEPICTURES_H

#include <QByteArray>
#include <QString>

#include <ostream>
#include <string>
#include <vector>

struct HugePicture {
    std::string name;
    QByteArray bytes;
    // Why lvimages refuses to draw it, after "its entry "NAME" ".
    QString refusal;
};

std::vector<HugePicture> hugePictures();

inline std::ostream &operator<<(std::ostream &out, const HugePicture &picture)
{
    return out << picture.name;
}

// A PNG file of width x height pixels whose image data stops after the first
// bytes of its compressed stream.
QByteArray pngClaiming(quint32 width, quint32 height);

#endif
