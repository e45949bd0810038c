#pragma once
#include "settings/ui/RefList.h"

// The staff (Damdang): codes typed by the user and never repeated: a member of the reference list family.
class TFrmDamdangInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmDamdangInput(QWidget* parent = nullptr);
};

class TFrmDamdang : public TFrmRefList {
    Q_OBJECT
public:
    explicit TFrmDamdang(QWidget* parent = nullptr);
    static const RefListMember& member();
    // The "담당자 등록" menu action.
    static void execute(QWidget* parent);
};
