#pragma once
// TFmtSettingsSaver: keeps the program's number format settings (the default locale Qt formats
// and reads numbers with, and the C library's numeric locale) for one operation that must read
// or write numbers in a fixed form, and puts them back when it goes out of scope.

#include <QLocale>
#include <QByteArray>

class TFmtSettingsSaver {
public:
    TFmtSettingsSaver();
    ~TFmtSettingsSaver();
    TFmtSettingsSaver(const TFmtSettingsSaver&) = delete;
    TFmtSettingsSaver& operator=(const TFmtSettingsSaver&) = delete;

    // The fixed form: '.' as the decimal separator and no thousands separator.
    static void UseFixedNumberFormat();
    bool IsHolding() const { return m_holding; }

private:
    QLocale m_locale;
    QByteArray m_cNumeric;
    bool m_holding = false;
};
