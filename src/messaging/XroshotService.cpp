/*
 * Turns the service's numeric codes into display text, reads the installation's settings from the
 * INI file, and hands out the one service object the program shares. That object is the one put in
 * place by setXroshotService, if there is one, or else an HTTP client made on first need with the
 * settings of that moment.
 */
#include "messaging/XroshotService.h"
#include "messaging/XroshotHttpClient.h"

#include "base/IniFile.h"
#include "base/ProgramDir.h"

#include <QCoreApplication>

namespace messaging {

QString resultText(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 0: text = "성공"; break;
    case 1: text = "잘못된 메시지 종류"; break;
    case 2: text = "크로샷 미가입자"; break;
    case 3: text = "데이타 길이 오류"; break;
    case 4: text = "첨부파일 없음, FTP 실패"; break;
    case 5: text = "메시지 큐 FULL"; break;
    case 6: text = "데이타 오류 혹은 일반적인 실패"; break;
    case 7: text = "크로샷 머니 부족"; break;
    case 8: text = "크로샷 프로 가입자가 아님"; break;
    case 16: text = "등록안된 ID(BIND)"; break;
    case 17: text = "잘못된 비밀번호(BIND)"; break;
    case 18: text = "TTS 변환 실패"; break;
    case 19: text = "TTF 변환 실패"; break;
    case 20: text = "이미 등록되어 있는 가입자"; break;
    default: text = "알수 없는 에러"; break;
    }
    return QStringLiteral("XROSHOT RESULT : ") + QString::fromUtf8(text);
}

// Success is 1 here but 0 in resultText, so a code read with the wrong function gives a wrong
// message rather than an error.
QString functionText(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 1: text = "성공"; break;
    case 2: text = "Xroshot에 인증 실패"; break;
    case 3: text = "크로샷 데이타 전송 에러"; break;
    case 4: text = "아직 지원되지 않는 함수"; break;
    case 5: text = "Xroshot 접속 에러"; break;
    case 6: text = "Xroshot 응답 없음"; break;
    case 7: text = "FTP/HTTP 전송 에러"; break;
    case 8: text = "착신자수 초과"; break;
    case 9: text = "첨부파일 갯수 초과"; break;
    case 16: text = "첨부파일 없음"; break;
    case 153: text = "기타 에러"; break;
    default: text = "알수 없는 에러"; break;
    }
    return QStringLiteral("FUNCTION CALL : ") + QString::fromUtf8(text);
}

XroshotSettings XroshotSettings::load()
{
    const IniFile ini(ProgramDir::file(QStringLiteral("Vetly.ini")));
    const QString s = QStringLiteral("Xroshot");
    // A key that is present but blank counts as not given: "Domain=   " still yields the default.
    auto value = [&](const char* key, const char* def) {
        const QString v = ini.readString(s, QString::fromLatin1(key)).trimmed();
        return v.isEmpty() ? QString::fromLatin1(def) : v;
    };
    XroshotSettings out;
    out.serviceUrl = value("ServiceUrl", "https://gw.xroshot.com/vetly/v1");
    out.domain = value("Domain", "xroshot.com");
    out.callerCode = value("CallerCode", "100000000001");
    out.partnerCode = value("PartnerCode", "10000001");
    out.pageServer = value("PageServer", "https://www.xroshot.com");
    out.joinPage = value("JoinPage", "https://www.xroshot.com/join");
    return out;
}

namespace {
// Not owned: whoever installs a service must put back nullptr before destroying it.
XroshotService* g_installed = nullptr;
}

XroshotService& xroshotService()
{
    if (g_installed)
        return *g_installed;
    // Owned by the application, so its network side goes before Qt does.
    static QPointer<XroshotService> own;
    // The QPointer clears itself when the application deletes the client, so a call under a later
    // application object makes a new one instead of using a dead pointer.
    if (!own)
        own = new XroshotHttpClient(XroshotSettings::load(), QCoreApplication::instance());
    return *own;
}

void setXroshotService(XroshotService* service)
{
    g_installed = service;
}

} // namespace messaging
