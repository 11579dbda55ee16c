// What lvview remembers from one run to the next (QSettings: on Linux
// ~/.config/LvImages/lvview.conf): the background, the name encoding, the
// recent files, and the window's geometry and layout. Every key is written
// here and nowhere else.
#ifndef LVVIEW_VIEWERSETTINGS_H
#define LVVIEW_VIEWERSETTINGS_H

#include "slideview.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lvview {

class ViewerSettings
{
public:
    // The most files Open Recent lists.
    static constexpr int kMaxRecentFiles = 10;

    Background background() const;
    void setBackground(Background background);
    // The name of the encoding entry names are read in, as lvview offers it;
    // "auto" when none is stored or the core knows the stored one no more.
    QString nameEncoding() const;
    void setNameEncoding(const QString &name);
    // The files opened last, newest first, as absolute paths.
    QStringList recentFiles() const;
    // Puts path first (once, absolute), keeps at most kMaxRecentFiles, and
    // answers the list.
    QStringList rememberRecent(const QString &path);
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);
    QByteArray splitterState() const;
    void setSplitterState(const QByteArray &state);
};

} // namespace lvview

#endif
