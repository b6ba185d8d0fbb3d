#pragma once

#include <QLocale>
#include <clocale>
#include <string>

// Sets QLocale's default and the C library's LC_NUMERIC while it lives, then restores both, so
// that a test reads and types numbers as a user of that number format would.
class nyNumberFormatScope
{
public:
    nyNumberFormatScope(const QLocale& locale, const char* numeric) : m_previous(QLocale())
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_numeric = current ? current : "C";
        QLocale::setDefault(locale);
        // Not every machine has the German C locale installed; QLocale does not need it.
        std::setlocale(LC_NUMERIC, numeric);
    }
    ~nyNumberFormatScope()
    {
        QLocale::setDefault(m_previous);
        std::setlocale(LC_NUMERIC, m_numeric.c_str());
    }
    nyNumberFormatScope(const nyNumberFormatScope&) = delete;
    nyNumberFormatScope& operator=(const nyNumberFormatScope&) = delete;

    // A number format with a decimal comma, in which "0.5" is no number and "1.000" a thousand.
    static QLocale german() { return QLocale(QLocale::German, QLocale::Germany); }
    static constexpr const char* germanNumeric = "de_DE.UTF-8";

private:
    QLocale m_previous;
    std::string m_numeric;
};
