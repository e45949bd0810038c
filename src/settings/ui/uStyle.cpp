/*
 * Defines the grooming price list as a RefListMember and opens it: the list screen and the entry
 * dialog take their behaviour from the base classes and their table, boxes and texts from
 * member().
 */
#include "settings/ui/uStyle.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"

const RefListMember& TFrmStyle::member()
{
    static const RefListMember m = [] {
        RefListMember m;
        m.caption = QStringLiteral("미용 품목 등록");
        m.table = &TDm::DbStyle;
        m.model = &TDm::DsStyle;
        m.codeField = QStringLiteral("Code");
        m.numbered = true;
        // A new row starts with the price 0.0 beside its numbered code, so OutPay holds a value
        // before the user types in the money box.
        m.newRowValues = {{QStringLiteral("OutPay"), 0.0}};
        m.deleteQuestion = QStringLiteral("선택된 미용스타일이 삭제됩니다.삭제할까요?");
        m.stretchField = QStringLiteral("StyleName");
        m.form.caption = QStringLiteral("미용 품목 등록/ 수정");
        m.form.boxes = {{QStringLiteral("코    드"), QStringLiteral("Code"), RefBox::Code},
                        {QStringLiteral("시 술 명"), QStringLiteral("StyleName"), RefBox::Hangul},
                        {QStringLiteral("시술가격"), QStringLiteral("OutPay"), RefBox::Money}};
        m.makeInput = [](QWidget* parent) { return std::make_unique<TFrmStyleInput>(parent); };
        return m;
    }();
    return m;
}

TFrmStyleInput::TFrmStyleInput(QWidget* parent)
    : TFrmRefInput(TFrmStyle::member().form, Dm->*TFrmStyle::member().table, parent)
{
}

TFrmStyle::TFrmStyle(QWidget* parent) : TFrmRefList(member(), parent) {}

void TFrmStyle::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmStyle dlg(parent);
        Prompter::get().run(dlg);
    });
}
