// The headers nearly every file of the library includes, compiled once for
// all its folders (cmake/LvImagesLayers.cmake), and once each for the tool
// and the viewer, which include them as much.
#include "LvImagesCore.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
