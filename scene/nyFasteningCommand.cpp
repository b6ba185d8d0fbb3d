#include "scene/nyFasteningCommand.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The fields of a command file: pieces between "=", LF and CR, empty pieces dropped before the
// blanks around each are trimmed.
QStringList commandFields(const QByteArray& text)
{
    static const QRegularExpression separators(QStringLiteral("[=\\n\\r]"));
    QStringList fields = QString::fromLatin1(text).split(separators, Qt::SkipEmptyParts);
    for (QString& field : fields)
        field = field.trimmed();
    return fields;
}

// The highest part index whose name is exactly name; -1 when none.
int partIndexByName(const nyNetScene& scene, const QString& name)
{
    for (int i = scene.netPartCount() - 1; i >= 0; --i) {
        if (scene.partName(i) == name)
            return i;
    }
    return -1;
}

QString withoutBlanks(QString name)
{
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('\t'));
    return name;
}

} // namespace

QString parseFasteningCommand(const QByteArray& text, const nyNetScene& scene,
                              nyFasteningCommand& command)
{
    command = nyFasteningCommand();
    const QStringList fields = commandFields(text);
    if (fields.size() < 5)
        return QStringLiteral("Wrong file format");

    if (!fields[0].contains(QLatin1String("partName"), Qt::CaseInsensitive))
        return QStringLiteral("Wrong part name");
    command.part = partIndexByName(scene, fields[1]);
    if (command.part < 0)
        return QStringLiteral("Wrong part name");

    int firstHole = 3;
    if (fields[2].contains(QLatin1String("fixtName"), Qt::CaseInsensitive)
        || fields[2].contains(QLatin1String("fixName"), Qt::CaseInsensitive)) {
        if (fields[3].contains(QLatin1String("reaming"), Qt::CaseInsensitive)) {
            command.remove = true;
        } else {
            if (!scene.m_fixtureLibrary.find(fields[3]))
                return QStringLiteral("Wrong fixture element name");
            command.fixtureName = fields[3];
        }
        firstHole = 4;
    }
    for (int i = firstHole; i < fields.size(); ++i)
        command.holeNames.append(withoutBlanks(fields[i]));
    return QString();
}
