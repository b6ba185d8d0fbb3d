#include "fem/export/nyBdfFieldWriters.h"

#include <cmath>

namespace {

const char kEmptyField[] = "        ";

void countField(QByteArray& out, int continuationStart, int& fieldCounter)
{
    ++fieldCounter;
    if (fieldCounter != 8)
        return;
    fieldCounter = continuationStart;
    out.append("\r\n");
    out.append(kEmptyField, 8);
    for (int i = 1; i < continuationStart; ++i)
        out.append(kEmptyField, 8);
}

} // namespace

QString bdfRealTextNoE(float value)
{
    QString text = QString::asprintf("%.6e", double(value));
    text.remove(QLatin1Char('e'), Qt::CaseInsensitive);
    return text;
}

void bdfAppendSmallReal(QByteArray& out, float value)
{
    QByteArray text = QString::asprintf("%.4f", double(value)).toLatin1();
    while (text.size() < 8)
        text.append(' ');
    const int point = text.indexOf('.');
    if (point < 0 || point > 7) {
        // Too long for the fixed form (or no number at all): a shortened exponent form.
        text = QString::asprintf("%.4e", double(value)).toLatin1();
        text.replace(" ", "");
        const int e = text.indexOf('e');
        if (e >= 0) {
            if (e + 2 < text.size() && text[e + 2] == '0')
                text.remove(e + 2, 1);
            const int excess = text.size() - 8;
            if (excess > 0)
                text.remove(e - excess + 1, excess); // the mantissa is cut, not rounded again
        }
    }
    text.truncate(8);
    while (text.size() < 8)
        text.append(' ');
    out.append(text);
}

void bdfAppendLargeReal(QByteArray& out, float value)
{
    QByteArray text = QString::asprintf("%.6e", double(value)).toLatin1();
    while (text.size() < 16)
        text.append(' ');
    out.append(text);
}

void bdfAppendRealField(QByteArray& out, float value, int continuationStart, int& fieldCounter)
{
    bdfAppendSmallReal(out, value);
    countField(out, continuationStart, fieldCounter);
}

void bdfAppendIntField(QByteArray& out, int value, int continuationStart, int& fieldCounter)
{
    out.append(QString::asprintf("%-8d", value).toLatin1());
    countField(out, continuationStart, fieldCounter);
}

void bdfAppendIntOrBlank(QByteArray& out, int value)
{
    if (value > 0)
        out.append(QString::asprintf("%-8d", value).toLatin1());
    else
        out.append(kEmptyField, 8);
}

void bdfAppendRealOrBlank(QByteArray& out, float value)
{
    if (float(std::fabs(double(value))) > 1e-5f)
        bdfAppendSmallReal(out, value);
    else
        out.append(kEmptyField, 8);
}
