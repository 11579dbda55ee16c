// The notice bar: a line for the file, a line for the entry.
#include "noticebar.h"

#include <QStringList>

namespace lvview {

NoticeBar::NoticeBar(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #5a3e00; padding: 6px; }"));
    hide();
}

void NoticeBar::setNotices(const QString &fileNotice, const QString &entryNotice)
{
    QStringList lines;
    if (!fileNotice.isEmpty())
        lines << fileNotice;
    // The file's notice names the first entry cut short; that one's own is
    // not said twice.
    if (!entryNotice.isEmpty() && !fileNotice.contains(entryNotice))
        lines << entryNotice;
    setText(lines.join(QLatin1Char('\n')));
    setVisible(!lines.isEmpty());
}

} // namespace lvview
