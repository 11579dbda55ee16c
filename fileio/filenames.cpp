// Output file names of one run kept apart on file systems that ignore case.
#include "files.h"

namespace lv {
inline namespace v2 {

QString distinctFileName(const QString &name, int index, QSet<QString> &taken)
{
    QString candidate = name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    for (QString mark = QStringLiteral("~%1").arg(index + 1); taken.contains(candidate.toLower());
         mark.prepend(QLatin1Char('~')))
        candidate = name.left(dot) + mark + name.mid(dot);
    taken.insert(candidate.toLower());
    return candidate;
}

} // namespace v2
} // namespace lv
