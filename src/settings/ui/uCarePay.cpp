/*
 * Describes the daily care price list as one RefListMember and runs it as a modal dialog: member()
 * is the single source that both the list screen and its entry dialog are built from.
 */
#include "settings/ui/uCarePay.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"

const RefListMember& TFrmCarePay::member()
{
    // Built on the first call and kept for the life of the program; TFrmRefList holds its member
    // by reference, so a local or temporary here would dangle.
    static const RefListMember m = [] {
        RefListMember m;
        m.caption = QStringLiteral("애완동물 관리 비용");
        m.table = &TDm::DbCarePay;
        m.model = &TDm::DsCarePay;
        m.codeField = QStringLiteral("Code");
        m.numbered = true;
        m.deleteQuestion = QStringLiteral("선택된 내용이 삭제됩니다.삭제할까요?");
        m.stretchField = QStringLiteral("CareName");
        m.form.caption = QStringLiteral("일일관리비용  등록 / 수정");
        m.form.boxes = {{QStringLiteral("코    드"), QStringLiteral("Code"), RefBox::Code},
                        {QStringLiteral("내   용"), QStringLiteral("CareName"), RefBox::Hangul},
                        {QStringLiteral("일일비용"), QStringLiteral("OutPay"), RefBox::Money}};
        m.makeInput = [](QWidget* parent) { return std::make_unique<TFrmCarepayInput>(parent); };
        return m;
    }();
    return m;
}

TFrmCarepayInput::TFrmCarepayInput(QWidget* parent)
    : TFrmRefInput(TFrmCarePay::member().form, Dm->*TFrmCarePay::member().table, parent)
{
}

TFrmCarePay::TFrmCarePay(QWidget* parent) : TFrmRefList(member(), parent) {}

void TFrmCarePay::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmCarePay dlg(parent);
        Prompter::get().run(dlg);
    });
}
