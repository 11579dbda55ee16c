// The headers nearly every test program includes, compiled once for all of
// them: parsing GoogleTest and Qt's headers was most of a test's build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>
