#pragma once
#include "settings/ui/RefList.h"

// The grooming price list (Style): a member of the reference list family.
class TFrmStyleInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmStyleInput(QWidget* parent = nullptr);
};

class TFrmStyle : public TFrmRefList {
    Q_OBJECT
public:
    explicit TFrmStyle(QWidget* parent = nullptr);
    static const RefListMember& member();
    // The "미용 품목 등록" menu action.
    static void execute(QWidget* parent);
};
