/*
 * Lays the contact values of an ini file over built-in ones, and checks the form of the version
 * text before handing it out.
 */
#include "settings/SellerInfo.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include <QRegularExpression>

SellerInfo SellerInfo::defaults()
{
    return {QStringLiteral("https://www.vetly.co.kr"), QStringLiteral("help@vetly.co.kr"), QStringLiteral("벳리"),
            QStringLiteral("1588-0000")};
}

SellerInfo SellerInfo::read()
{
    SellerInfo s = defaults();
    const IniFile ini(ProgramDir::file(QStringLiteral("SaleInfo.ini")));
    if (ini.status() != IniFile::LoadStatus::Ok)
        return s;
    // A blank value keeps the built-in one, so a file that fills in only Tel changes only the
    // phone number.
    auto take = [&](const char* key, QString& into) {
        const QString v = ini.readString(QStringLiteral("SalesInfo"), QString::fromLatin1(key)).trimmed();
        if (!v.isEmpty())
            into = v;
    };
    take("Home", s.home);
    take("Email", s.email);
    take("Name", s.name);
    take("Tel", s.tel);
    return s;
}

QString programVersionText()
{
    const QString v = QStringLiteral(VETLY_VERSION_TEXT);
    static const QRegularExpression four(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    return four.match(v).hasMatch() ? v : QStringLiteral("알수없음");
}
