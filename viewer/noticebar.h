// The bar over the window that says what is wrong: with the file open (or
// the last change of it) and with the entry shown, each said once. Hidden
// when nothing is.
#ifndef LVVIEW_NOTICEBAR_H
#define LVVIEW_NOTICEBAR_H

#include <QLabel>

namespace lvview {

class NoticeBar : public QLabel
{
    Q_OBJECT
public:
    explicit NoticeBar(QWidget *parent = nullptr);
    void setNotices(const QString &fileNotice, const QString &entryNotice);
};

} // namespace lvview

#endif
