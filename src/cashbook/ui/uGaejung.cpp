/*
 * Describes the account code table once, in a descriptor that the list dialog, its edit form and
 * the new-entry dialog read, so a change to a field or caption there reaches them together.
 */
#include "cashbook/ui/uGaejung.h"
#include "cashbook/CashBook.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/uDm.h"

const RefListMember& TFrmGaejung::member()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. Table
    // and model are pointers to members, so building this needs no Dm; the input dialog's
    // constructor applies one to Dm, which must exist by then.
    static const RefListMember m = [] {
        RefListMember m;
        m.caption = QStringLiteral("계정");
        m.table = &TDm::DbGaejung;
        m.model = &TDm::DsGaejung;
        m.codeField = QStringLiteral("GaejungCode");
        m.nextCode = [] { return cashbook::nextAccountCode(); };
        m.deleteQuestion = QStringLiteral("계정코드를 삭제하시겠습니까?");
        m.stretchField = QStringLiteral("GaejungName");
        m.form.caption = QStringLiteral("계정등록 수정");
        m.form.boxes = {{QStringLiteral("계정코드"), QStringLiteral("GaejungCode"), RefBox::Code},
                        {QStringLiteral("계정내용"), QStringLiteral("GaejungName"), RefBox::Hangul},
                        {QStringLiteral("계정구분"), QStringLiteral("InorOut"), RefBox::Choice, 0,
                         {QStringLiteral("수입"), QStringLiteral("지출")}}};
        // Deferred on purpose: the input dialog's constructor calls member(), which must not be
        // re-entered while m is still being initialized.
        m.makeInput = [](QWidget* parent) { return std::make_unique<TFrmGaejungInput>(parent); };
        return m;
    }();
    return m;
}

TFrmGaejungInput::TFrmGaejungInput(QWidget* parent)
    : TFrmRefInput(TFrmGaejung::member().form, Dm->*TFrmGaejung::member().table, parent)
{
}

TFrmGaejung::TFrmGaejung(QWidget* parent) : TFrmRefList(member(), parent) {}

void TFrmGaejung::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmGaejung dlg(parent);
        Prompter::get().run(dlg);
    });
}
