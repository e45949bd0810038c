/*
 * Builds the program information dialog once, in the constructor: the seller's details from
 * SellerInfo beside facts read from the running system. Nothing is refreshed afterwards. A click
 * on the picture closes it, through the event filter installed there.
 */
#include "frame/uAbout.h"
#include "platform/Pictures.h"
#include "settings/SellerInfo.h"
#include "base/uCommon.h"
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSysInfo>
#include <QVBoxLayout>
#include <pwd.h>
#include <unistd.h>

QString TFrmAbout::memoryText()
{
    // Stays 0 where the system cannot tell its page count. The product is formed in double, since
    // bytes of memory can exceed a 32-bit long. For example, 4194304 pages of 4096 bytes make
    // 16384 MB.
    double mb = 0;
#ifdef _SC_PHYS_PAGES
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && size > 0)
        mb = double(pages) * double(size) / (1024.0 * 1024.0);
#endif
    return common::FormatFloat(QStringLiteral("#,###"), mb) + QStringLiteral(" MB");
}

namespace {
QString userName()
{
    // A variable that is set but empty counts as missing, and the next one is tried. The password
    // database is asked last, and without an entry there the name is empty.
    for (const char* var : {"USER", "LOGNAME", "USERNAME"})
        if (const QString v = qEnvironmentVariable(var); !v.isEmpty())
            return v;
    if (const passwd* pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString();
}
} // namespace

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("프로그램 정보"));
    const SellerInfo seller = SellerInfo::read();

    m_picture = new QLabel(this);
    m_picture->setPixmap(pictures::builtIn(QSize(200, 240), QStringLiteral("애완동물")));
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->installEventFilter(this);

    // The label is rich text, so address and caption are escaped; a & or quote in the seller's
    // data would otherwise be read as markup.
    auto link = [this](const QString& url, const QString& text) {
        auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), this);
        l->setTextFormat(Qt::RichText);
        l->setOpenExternalLinks(true);
        return l;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("홈페이지"), link(seller.home, seller.home));
    form->addRow(QStringLiteral("E-Mail"), link(QStringLiteral("Mailto:") + seller.email, seller.email));
    form->addRow(QStringLiteral("판매처"), new QLabel(seller.name, this));
    form->addRow(QStringLiteral("전화"), new QLabel(seller.tel, this));
    form->addRow(QStringLiteral("프로그램 버전"), new QLabel(programVersionText(), this));
    form->addRow(QStringLiteral("운영체제"), new QLabel(QSysInfo::prettyProductName(), this));
    form->addRow(QStringLiteral("버전"), new QLabel(QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion(), this));
    form->addRow(QStringLiteral("사용자"), new QLabel(userName(), this));
    form->addRow(QStringLiteral("컴퓨터"), new QLabel(QSysInfo::machineHostName(), this));
    form->addRow(QStringLiteral("메모리"), new QLabel(memoryText(), this));

    auto* lay = new QHBoxLayout(this);
    lay->addWidget(m_picture);
    lay->addLayout(form);
}

bool TFrmAbout::eventFilter(QObject* o, QEvent* e)
{
    // QLabel has no clicked signal, so the mouse release is caught here. Returning true keeps the
    // event from the label; everything else goes on to QDialog.
    if (o == m_picture && e->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
