/*
 * Describes the staff list as a RefListMember whose codes are typed by the user, and runs it
 * modally; the list screen and the entry dialog both read that one description.
 */
#include "settings/ui/uDamdang.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"

const RefListMember& TFrmDamdang::member()
{
    static const RefListMember m = [] {
        RefListMember m;
        m.caption = QStringLiteral("담당자 등록");
        m.table = &TDm::DbDamdang;
        m.model = &TDm::DsDamdang;
        // numbered and nextCode keep their defaults, so no code is generated; that is why the code
        // box below is RefBox::Text, since a RefBox::Code box is read-only and the user could not
        // fill it.
        m.codeField = QStringLiteral("code");
        m.newRowValues = {{QStringLiteral("Status"), false}};
        m.deleteQuestion = QStringLiteral("담당자를 삭제하시겠습니까?");
        m.editOnEmptyStartsNew = true;
        m.width = 760;
        m.form.caption = QStringLiteral("담당자 등록");
        // The last box has an empty label, which makes it a second line of the address above it.
        // Boxes given 100 or 150 have that fixed width; the rest leave it at 0 and take their
        // kind's own.
        m.form.boxes = {{QStringLiteral("사원  번호"), QStringLiteral("code"), RefBox::Text, 100},
                        {QStringLiteral("성        명"), QStringLiteral("Name"), RefBox::Hangul, 150},
                        {QStringLiteral("입  사  일"), QStringLiteral("InDate"), RefBox::Date},
                        {QStringLiteral("퇴  사  일"), QStringLiteral("OutDate"), RefBox::Date},
                        {QStringLiteral("전화   번호"), QStringLiteral("Tel"), RefBox::Text, 150},
                        {QStringLiteral("휴   대  폰"), QStringLiteral("HandPhone"), RefBox::Text, 150},
                        {QStringLiteral("주        소"), QStringLiteral("Juso1"), RefBox::Hangul},
                        {QString(), QStringLiteral("Juso2"), RefBox::Hangul}};
        m.form.uniqueField = QStringLiteral("code");
        // Any failed save, in practice a repeated code, is reported this one way.
        m.form.saveFailed = QStringLiteral("사원번호가 중복되었습니다.");
        m.makeInput = [](QWidget* parent) { return std::make_unique<TFrmDamdangInput>(parent); };
        return m;
    }();
    return m;
}

TFrmDamdangInput::TFrmDamdangInput(QWidget* parent)
    : TFrmRefInput(TFrmDamdang::member().form, Dm->*TFrmDamdang::member().table, parent)
{
}

TFrmDamdang::TFrmDamdang(QWidget* parent) : TFrmRefList(member(), parent) {}

void TFrmDamdang::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmDamdang dlg(parent);
        Prompter::get().run(dlg);
    });
}
