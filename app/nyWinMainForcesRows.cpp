/*
 * Reads force tables from text files and decides what each row is worth. readForceFileFields turns
 * a file into one field list per line. readBothForcesRow and readOneForceRow then sort a row into
 * Used, Skipped or Wrong: the first field must be an integer hole index, and the force comes from
 * the last or the next-to-last field. readForceRows runs readOneForceRow over every line and stops
 * at the first Wrong one with a warning. readForceLine instead reads a single line whose fields
 * are the forces themselves, and wholeForce rounds a force before it is applied.
 */
#include "app/nyWinMainForcesRows.h"

#include "core/nyNumberText.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"

#include <cmath>

bool readForceFileFields(const QString& path, QVector<QStringList>& lines)
{
    lines.clear();
    QByteArray bytes;
    // Only a failure to open ends the read here; any other result of readTextFileBytes goes on
    // with whatever bytes holds.
    if (readTextFileBytes(path, bytes) == nyTextRead::CannotOpen)
        return false;
    // These files are read as far as their first zero byte.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    for (const QString& line : splitTextLines(QString::fromLatin1(bytes))) {
        QStringList fields;
        QString field;
        // A run of tabs and blanks acts as a single separator because an empty field is never
        // stored, so "3  12.5\t14" gives the fields "3", "12.5" and "14".
        for (const QChar c : line) {
            if (c == QLatin1Char('\t') || c == QLatin1Char(' ')) {
                if (!field.isEmpty())
                    fields << field;
                field.clear();
            } else {
                field += c;
            }
        }
        if (!field.isEmpty())
            fields << field;
        // A line of blanks is a line without fields.
        lines << fields;
    }
    return true;
}

bool forceFieldInt(const QString& field, int& value)
{
    bool ok = false;
    // Base 10 only, so "12" reads as 12, while "12.0" and "0x1F" fail and leave value unchanged.
    const int v = field.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

bool forceFieldFloat(const QString& field, float& value)
{
    float v = 0.0f;
    // value is written only when readNumber reports a complete read.
    if (readNumber(field, v) != nyNumberRead::Read)
        return false;
    value = v;
    return true;
}

float wholeForce(double force)
{
    // std::round sends halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return float(std::round(force));
}

nyForceRow readBothForcesRow(const QStringList& fields, int line, int& hole, float& mean,
                             float& maximum)
{
    const int n = fields.size();
    int h = 0;
    float m = 0.0f, x = 0.0f;
    const bool holeNumber = n > 0 && forceFieldInt(fields[0], h);
    // With exactly two fields the mean is read from field 0, the same field that holds the hole
    // index. A row "4 10.5 12" gives hole 4, mean 10.5 and maximum 12.
    const bool meanNumber = n > 1 && forceFieldFloat(fields[n - 2], m);
    const bool maxNumber = n > 0 && forceFieldFloat(fields[n - 1], x);
    if (holeNumber && meanNumber && maxNumber) {
        hole = h;
        mean = m;
        maximum = x;
        return nyForceRow::Used;
    }
    // A row whose hole or mean reads, but not all three values, is passed over and is not treated
    // as a fault.
    if (holeNumber || meanNumber)
        return nyForceRow::Skipped;
    // Neither the hole nor the mean: a header on line 0, otherwise only a row that still ends
    // in a number passes.
    if (line == 0 || maxNumber)
        return nyForceRow::Skipped;
    return nyForceRow::Wrong;
}

nyForceRow readOneForceRow(const QStringList& fields, int line, bool maxWanted, int& hole,
                           float& force)
{
    const int n = fields.size();
    // With one field and maxWanted false, wanted is -1, so the force check fails and the row can
    // only be Skipped or Wrong.
    const int wanted = maxWanted ? n - 1 : n - 2;
    int h = 0;
    float f = 0.0f;
    const bool holeNumber = n > 0 && forceFieldInt(fields[0], h);
    const bool forceNumber = wanted >= 0 && forceFieldFloat(fields[wanted], f);
    if (holeNumber && forceNumber) {
        hole = h;
        force = f;
        return nyForceRow::Used;
    }
    if (holeNumber || forceNumber || line == 0)
        return nyForceRow::Skipped;
    return nyForceRow::Wrong;
}

bool readForceRows(QWidget* parent, const QVector<QStringList>& lines, bool maxWanted,
                   QVector<int>& holes, QVector<float>& forces)
{
    for (int i = 0; i < lines.size(); ++i) {
        int hole = 0;
        float force = 0.0f;
        switch (readOneForceRow(lines[i], i, maxWanted, hole, force)) {
        case nyForceRow::Used:
            holes << hole;
            forces << force;
            break;
        case nyForceRow::Skipped:
            break;
        case nyForceRow::Wrong:
            nyDialogs::warning(parent, QStringLiteral("Error"),
                               QStringLiteral("Wrong format in line ") + QString::number(i));
            // Rows appended before the faulty line stay in holes and forces.
            return false;
        }
    }
    return true;
}

bool readForceLine(const QStringList& fields, QVector<int>& holes, QVector<float>& forces)
{
    // The values are gathered first, so a bad field ends the read before anything is appended.
    QVector<float> values;
    for (const QString& field : fields) {
        float v = 0.0f;
        if (!forceFieldFloat(field, v))
            return false;
        values << v;
    }
    // Each field's position becomes its hole, so "5 6.5 7" adds (0, 5), (1, 6.5) and (2, 7).
    for (int k = 0; k < values.size(); ++k) {
        holes << k;
        forces << values[k];
    }
    return true;
}
