// What the viewer's test programs share: small slides made with the test
// kit, a PNG made in code, and the core's own picture and labels that the
// viewer's are compared with.
#ifndef LVVIEW_TESTS_VIEWERFIXTURES_H
#define LVVIEW_TESTS_VIEWERFIXTURES_H

#include "LvImagesCore.h"
#include "slidebuilder.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QStringList>

namespace viewertest {

// Inline, so that they are made before a table of rows a test file builds
// of them.
inline const QByteArray kDoor = SlideBuilder(400, 300).colour(1).vector(0, 0, 399, 299).vector(0, 299, 399, 0).end().build();
inline const QByteArray kWall = SlideBuilder(400, 300).colour(2).fill(3, 0).vector(50, 50, 350, 50).vector(350, 50, 350, 250).end().build();
inline const QByteArray kWindow = SlideBuilder(300, 300, true).colour(5).vector(0, 150, 299, 150).vector(10, 0, 290, 299).end().build();
// A slide whose last record runs past the end of its data.
inline const QByteArray kCutSlide = SlideBuilder(400, 300).colour(3).vector(0, 0, 399, 299).offset(1, 1, 1, 1).build();

// How long a test waits for a worker's signal before it fails.
constexpr int kWait = 30000;

// A PNG of size filled with colour, a green diagonal across it.
QByteArray pngBytes(QColor colour, QSize size);
QByteArray placeableMetafile();
// The core's picture of a slide given as bytes.
QImage corePicture(const QByteArray &slideBytes, QSize size, QColor background);
// The labels of a library's entries as the core reads them from the file.
QStringList coreLabels(const QString &library);
// A slide library of DOOR, WALL and WINDOW.
QByteArray threeSlideLibrary();

} // namespace viewertest

#endif
