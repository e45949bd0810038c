#pragma once
#include "settings/ui/RefList.h"

// The cash book's account codes (GAEJUNG): codes the program gives, four
// digits, and a kind that tells the entry dialog which amount comes next.
class TFrmGaejungInput : public TFrmRefInput {
    Q_OBJECT
public:
    explicit TFrmGaejungInput(QWidget* parent = nullptr);
};

class TFrmGaejung : public TFrmRefList {
    Q_OBJECT
public:
    explicit TFrmGaejung(QWidget* parent = nullptr);
    static const RefListMember& member();
    // "계정" on the cash book screen.
    static void execute(QWidget* parent);
};
