#pragma once
#include "settings/ui/RefList.h"

// The daily hotel care rates (CarePay): a member of the reference list family.
class TFrmCarepayInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmCarepayInput(QWidget* parent = nullptr);
};

class TFrmCarePay : public TFrmRefList {
    Q_OBJECT
public:
    explicit TFrmCarePay(QWidget* parent = nullptr);
    static const RefListMember& member();
    // The "관리비 등록" menu action.
    static void execute(QWidget* parent);
};
