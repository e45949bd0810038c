/*
 * Sets up the treatment price list: member() supplies the table, texts and three boxes, the entry
 * dialog and the list screen hand these to their base classes, and execute() shows the screen
 * modally.
 */
#include "settings/ui/uClinicStyle.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"

const RefListMember& TFrmClinicStyle::member()
{
    static const RefListMember m = [] {
        RefListMember m;
        m.caption = QStringLiteral("진료 품목 등록");
        m.table = &TDm::DbClinicStyle;
        m.model = &TDm::DsClinicStyle;
        m.codeField = QStringLiteral("Code");
        m.numbered = true;
        m.deleteQuestion = QStringLiteral("선택한 품목을 삭제 할까요?");
        m.stretchField = QStringLiteral("ClinicName");
        m.form.caption = QStringLiteral("진료 품목 추가 / 수정");
        m.form.boxes = {{QStringLiteral("코    드"), QStringLiteral("Code"), RefBox::Code},
                        {QStringLiteral("진 료 명"), QStringLiteral("ClinicName"), RefBox::Hangul},
                        {QStringLiteral("금   액"), QStringLiteral("OutPay"), RefBox::Money}};
        m.makeInput = [](QWidget* parent) { return std::make_unique<TFrmClinicStyleInput>(parent); };
        return m;
    }();
    return m;
}

// The member stores a pointer to a data member, not a table, so the real table is read from Dm
// here; Dm must exist before the dialog is made, though not before member() is first called.
TFrmClinicStyleInput::TFrmClinicStyleInput(QWidget* parent)
    : TFrmRefInput(TFrmClinicStyle::member().form, Dm->*TFrmClinicStyle::member().table, parent)
{
}

TFrmClinicStyle::TFrmClinicStyle(QWidget* parent) : TFrmRefList(member(), parent) {}

void TFrmClinicStyle::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmClinicStyle dlg(parent);
        Prompter::get().run(dlg);
    });
}
