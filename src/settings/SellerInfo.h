#pragma once
#include <QString>

// The seller's contact, read afresh from "SaleInfo.ini" [SalesInfo] on every
// use; a missing or damaged file gives the maker's own details.
struct SellerInfo {
    QString home;
    QString email;
    QString name;
    QString tel;

    static SellerInfo read();
    static SellerInfo defaults();
};

// "프로그램 버전 : " text: four numbers joined by ".", or "알수없음".
QString programVersionText();
