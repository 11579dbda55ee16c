// Two pictures of one slide drawn by different renderers compared: the same
// picture but for antialiasing and where each puts an edge.
#ifndef LV_TEST_PICTURECOMPARE_H
#define LV_TEST_PICTURECOMPARE_H

#include <QImage>

#include <string>

// The same picture but for antialiasing. A vector renderer (Qt's SVG
// renderer, a PDF reader) smooths edges, and the raster path puts each point
// on the whole pixel its scaled coordinates truncate to, while the vector
// document keeps them exact: an edge may move by less than a pixel, and a
// pixel on it may blend the colours on either side. So every pixel of the
// drawn picture must be a mix of the raster colours at most two pixels away
// (nothing new, nothing missing from a place, no colour wrong), and every
// pixel the raster path draws must find close by a drawn pixel that carries
// at least a quarter of it (no line, dot or polygon lost: a dot of one pixel
// smoothed over four still gives one of them a quarter). Truncation moves a
// point by up to a pixel, the raster pen's half-pixel placement and the
// smoothing spread it by up to one more: two pixels is the reach, unless a
// caller knows of more. Failures
// name the first pixel and keep both pictures. kind names the drawn
// picture's maker in a failure ("SVG", "PDF"); name is the stem of the files
// both pictures are kept in, in the temporary folder.
void expectSamePicture(const QImage &drawn, const QImage &raster, QRgb background, const char *kind,
                       const std::string &name, int reach = 2);

#endif
