/*
 * Saves two number-format settings on construction and restores them on destruction;
 * UseFixedNumberFormat changes both in between.
 */
#include "app/FmtSettingsSaver.h"

#include <clocale>

TFmtSettingsSaver::TFmtSettingsSaver()
{
    m_locale = QLocale();
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    m_cNumeric = numeric ? QByteArray(numeric) : QByteArray("C");
    m_holding = true;
}

TFmtSettingsSaver::~TFmtSettingsSaver()
{
    if (!m_holding)
        return;
    QLocale::setDefault(m_locale);
    std::setlocale(LC_NUMERIC, m_cNumeric.constData());
    m_holding = false;
}

void TFmtSettingsSaver::UseFixedNumberFormat()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
    std::setlocale(LC_NUMERIC, "C");
}
