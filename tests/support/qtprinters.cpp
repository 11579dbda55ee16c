#include "qtprinters.h"

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << bytes.size() << " bytes";
    // Past a kilobyte the hex says nothing a person reads.
    if (bytes.size() <= 1024)
        *out << ": " << bytes.toHex(' ').toStdString();
}
