// Values and output folders of measured-gap data files.

#include "gaps/nyMeasuredGaps.h"

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyBestFitText.h"

QStringList stgLoadingModeNames()
{
    return {"Standard loading", "Auto A/B", "Auto C/D", "Auto A/B/C/D", "Mix A/B and C/D"};
}

bool confirmLargeGapValue(const QString& text, float& value)
{
    // 1. Not a number (or NaN, or out of the float range): refused without a question.
    bool ok = false;
    const float v = nyBestFitText::toReal(text, ok);
    if (!ok)
        return false;

    // 2. Gaps above 10 mm are unusual enough to be confirmed; 10 itself passes.
    if (qAbs(v) > 10.0f) {
        const QMessageBox::StandardButton answer =
            nyDialogs::warning(nyAppServices::instance().mainWindow(), "Warning",
                               "There is a value " + text + "\r\n" +
                                   "It means that gap is bigger then 10 mm. Is it correct?\r\n",
                               QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    value = v;
    return true;
}

QVector<float> measuredLineValues(const QString& line)
{
    QVector<float> values;
    for (const QString& token : nyBestFitText::tokens(line)) {
        float value = 0.0f;
        if (!confirmLargeGapValue(token, value))
            break;
        values.append(value);
    }
    return values;
}

QString measuredDataName(const QString& dataFile)
{
    QString name = dataFile.mid(dataFile.lastIndexOf('/') + 1);
    const int dot = name.indexOf('.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString measuredGapOutputFolder(const QString& dataFolder, const QString& dataFile,
                                int interpolationType)
{
    static const char* const suffixes[] = {"_lin", "_trig", "_spline"};
    const QString suffix = interpolationType >= 0 && interpolationType < 3
                               ? QString::fromLatin1(suffixes[interpolationType])
                               : QString();
    // Without a window there is no data folder; the current folder stands in for it rather
    // than the root of the file system.
    const QString base = dataFolder.isEmpty() ? QString("gaps_TEST/") : dataFolder + "/gaps_TEST/";
    return base + measuredDataName(dataFile) + suffix + "/";
}
