// lvview's settings, each under its one key.
#include "viewersettings.h"

#include "LvImagesCore.h"

#include <QFileInfo>
#include <QSettings>

namespace lvview {

namespace {

// Each key is a section/name pair, and every read and write in this file goes through one of these
// constants.
const QString kBackgroundKey = QStringLiteral("view/background");
const QString kEncodingKey = QStringLiteral("names/encoding");
const QString kRecentKey = QStringLiteral("files/recent");
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kSplitterKey = QStringLiteral("window/splitter");

// Both the default for an unset encoding and the fallback for one the core rejects.
const QString kAutomatic = QStringLiteral("auto");

} // namespace

Background ViewerSettings::background() const
{
    // Each accessor makes a fresh QSettings, which takes its organisation and application names
    // from QCoreApplication, so those must be set before any call.
    return backgroundFromName(QSettings().value(kBackgroundKey).toString());
}

void ViewerSettings::setBackground(Background background)
{
    QSettings().setValue(kBackgroundKey, backgroundName(background));
}

QString ViewerSettings::nameEncoding() const
{
    const QString name = QSettings().value(kEncodingKey, kAutomatic).toString();
    QString why;
    // The stored name is checked by asking the core to parse it, and the reason is discarded; a
    // name the core no longer accepts reads back as "auto".
    return lv::NameEncoding::fromName(name, &why) ? name : kAutomatic;
}

void ViewerSettings::setNameEncoding(const QString &name)
{
    // Written unchecked; nameEncoding filters out unusable names when the value is read back.
    QSettings().setValue(kEncodingKey, name);
}

QStringList ViewerSettings::recentFiles() const
{
    return QSettings().value(kRecentKey).toStringList();
}

QStringList ViewerSettings::rememberRecent(const QString &path)
{
    // Making the path absolute means two relative spellings of the same file collapse into one
    // entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentFiles();
    // Removing any earlier copy moves a reopened file to the front instead of listing it twice:
    // remembering b in [a, b, c] gives [b, a, c].
    recent.removeAll(absolute);
    recent.prepend(absolute);
    // Trims the oldest entries from the end; a new path added to a full list of ten drops the last
    // one.
    while (recent.size() > kMaxRecentFiles)
        recent.removeLast();
    QSettings().setValue(kRecentKey, recent);
    return recent;
}

QByteArray ViewerSettings::windowGeometry() const
{
    // Reads as an empty byte array when nothing has been stored yet.
    return QSettings().value(kGeometryKey).toByteArray();
}

void ViewerSettings::setWindowGeometry(const QByteArray &geometry)
{
    QSettings().setValue(kGeometryKey, geometry);
}

QByteArray ViewerSettings::splitterState() const
{
    return QSettings().value(kSplitterKey).toByteArray();
}

void ViewerSettings::setSplitterState(const QByteArray &state)
{
    QSettings().setValue(kSplitterKey, state);
}

} // namespace lvview
