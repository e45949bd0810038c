#pragma once
#include <QString>

// Korean lunisolar calendar to the solar one, on ICU's Korean ("dangi")
// calendar in Korean time. Setting LunarDate ("YYYY-MM-DD", IntercalaryMoon
// false for an ordinary month) yields SolarDate ("YYYY-MM-DD"), or an empty
// text when the input is not 10 characters, is outside the supported years
// (at least 1900-2100) or names a day that month does not have.
class TSolarLunar {
public:
    bool IntercalaryMoon = false;
    void setLunarDate(const QString& lunar);
    QString LunarDate() const { return m_lunar; }
    QString SolarDate() const { return m_solar; }

    static QString toSolar(const QString& lunar, bool leapMonth = false);

private:
    QString m_lunar;
    QString m_solar;
};
