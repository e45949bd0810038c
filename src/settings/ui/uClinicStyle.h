#pragma once
#include "settings/ui/RefList.h"

// The clinic treatment price list (ClinicStyle): a member of the reference list family.
class TFrmClinicStyleInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmClinicStyleInput(QWidget* parent = nullptr);
};

class TFrmClinicStyle : public TFrmRefList {
    Q_OBJECT
public:
    explicit TFrmClinicStyle(QWidget* parent = nullptr);
    static const RefListMember& member();
    // The "진료 품목 등록" menu action.
    static void execute(QWidget* parent);
};
