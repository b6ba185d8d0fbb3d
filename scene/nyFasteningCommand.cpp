/*
 * Reads fastening command files and applies them to the current stage of a scene: each file names
 * a part, optionally a library fixture or "reaming", and a list of hole names.
 * parseFasteningCommand turns the text into a command, executeFasteningCommand installs or removes
 * fixtures on every matching hole of that part and logs each problem, and refreshAfterFastening
 * re-attaches fixtures and rebuilds the trees. runFasteningCommandFiles chains these for each file
 * in order and stops at the first file it cannot open or parse. loadFasteningsFile loads a
 * fastening sequence or an installed-fixture file instead, then refreshes.
 */
#include "scene/nyFasteningCommand.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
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
    // Empty pieces go before trimming, so a piece of blanks alone stays as an empty field; e.g.
    // "partName = A\r\n" gives "partName" and "A".
    QStringList fields =
        QString::fromLatin1(text.constData(), text.size()).split(separators, Qt::SkipEmptyParts);
    for (QString& field : fields)
        field = field.trimmed();
    return fields;
}

// The highest part index whose name is exactly name; -1 when none.
int partIndexByName(const nyNetScene& scene, const QString& name)
{
    // Searches downward, so with duplicate names the highest index wins.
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

// Returns an empty string on success or an error message; command is reset first, so a failed
// parse never leaves values from an earlier one.
QString parseFasteningCommand(const QByteArray& text, const nyNetScene& scene,
                              nyFasteningCommand& command)
{
    command = nyFasteningCommand();
    const QStringList fields = commandFields(text);
    // At least five fields are needed: the part label and name, then three more.
    if (fields.size() < 5)
        return QStringLiteral("Wrong file format");

    if (!fields[0].contains(QLatin1String("partName"), Qt::CaseInsensitive))
        return QStringLiteral("Wrong part name");
    command.part = partIndexByName(scene, fields[1]);
    if (command.part < 0)
        return QStringLiteral("Wrong part name");

    // Without a fixture label, field 2 is skipped and hole names start at field 3; e.g.
    // "partName=P\nfixtName=F\nH1\nH2" gives holes H1 and H2.
    int firstHole = 3;
    if (fields[2].contains(QLatin1String("fixtName"), Qt::CaseInsensitive) ||
        fields[2].contains(QLatin1String("fixName"), Qt::CaseInsensitive)) {
        // "reaming" means removal, and no library lookup is done for it.
        if (fields[3].contains(QLatin1String("reaming"), Qt::CaseInsensitive)) {
            command.remove = true;
        } else {
            if (!scene.m_fixtureLibrary.find(fields[3]))
                return QStringLiteral("Wrong fixture element name");
            command.fixtureName = fields[3];
        }
        firstHole = 4;
    }
    // Blanks and tabs are removed from hole names so they compare with the names scanned in
    // executeFasteningCommand.
    for (int i = firstHole; i < fields.size(); ++i)
        command.holeNames.append(withoutBlanks(fields[i]));
    return QString();
}

// Returns the number of holes changed and sets warnings when any problem was logged.
int executeFasteningCommand(nyNetScene* scene, int part, const QStringList& holeNames,
                            const QString& fixtureName, bool remove, bool& warnings)
{
    warnings = false;
    // Without a valid current stage nothing is changed and no warning is raised.
    if (!scene || scene->m_currentStage < 0 || scene->m_currentStage >= scene->m_stages.size())
        return 0;
    const nyFixtureTerm* fixture = nullptr;
    if (!remove) {
        fixture = scene->m_fixtureLibrary.find(fixtureName);
        if (!fixture)
            return 0;
    }

    auto warn = [&warnings](const QString& line) {
        nyAppLog::appendLine(line);
        warnings = true;
    };
    int changed = 0;
    for (const QString& name : holeNames) {
        bool matched = false;
        // Every hole of the part with that name is handled, so one name can change several holes.
        for (int h = 0; h < scene->m_holes.size(); ++h) {
            nyHoleTerm* hole = scene->m_holes[h];
            if (!hole->partIndices.contains(part) || hole->typeName() != name)
                continue;
            matched = true;
            if (remove) {
                if (!hole->installedFixture)
                    warn(QStringLiteral("The hole ") + name + QStringLiteral(" is already empty."));
                else if (scene->removeStageFixture(scene->stageFixtureIndex(hole->installedFixture),
                                                   false))
                    ++changed;
                else
                    warn(QStringLiteral("Cannot remove fixture from the hole ") + name);
                continue;
            }
            // The old fixture is removed before the diameter check, so a fixture too wide for the
            // hole leaves it empty.
            if (hole->installedFixture) {
                warn(QStringLiteral("Some fixture is already installed in the hole ") + name +
                     QStringLiteral(". This fixture is replaced by new one."));
                scene->removeStageFixture(scene->stageFixtureIndex(hole->installedFixture), false);
            }
            // Only a strictly larger diameter is refused; an equal one fits.
            if (fixture->diameter > hole->size) {
                warn(QStringLiteral("Cannot install fixture because its diameter is larger than "
                                    "the diameter of the hole ") +
                     name);
                continue;
            }
            if (scene->installFixture(fixture, h))
                ++changed;
        }
        if (!matched) {
            warn(QStringLiteral("Cannot find a hole with name ") + name +
                 QStringLiteral(" for the part ") + scene->partName(part));
        }
    }
    return changed;
}

void refreshAfterFastening(nyNetScene* scene)
{
    nyAppServices& services = nyAppServices::instance();
    // Fixtures are attached to their holes before the trees are rebuilt, so the trees show the new
    // state.
    scene->attachStageFixturesToHoles();
    services.refreshTree(QStringLiteral("fillStageTree"));
    services.refreshTree(QStringLiteral("fillFastenerTree"));
    scene->setNeedsComputation(true, false);
}

void loadFasteningsFile(nyNetScene* scene, const QString& path)
{
    if (!scene || path.isEmpty())
        return;
    // ".slv" anywhere in the path selects a fastening sequence; any other path is read as
    // installed fixtures.
    if (path.contains(QLatin1String(".slv")))
        scene->loadFasteningSequence(path);
    else
        scene->loadInstalledFixtures(path);
    refreshAfterFastening(scene);
}

int runFasteningCommandFiles(nyNetScene* scene, const QStringList& paths)
{
    if (!scene)
        return 0;
    nyAppServices& services = nyAppServices::instance();
    int total = 0;
    for (const QString& path : paths) {
        QByteArray text;
        const nyTextRead read = readTextFileBytes(path, text);
        // A file that cannot be opened stops the remaining files without a message.
        if (read == nyTextRead::CannotOpen)
            break;
        nyFasteningCommand command;
        // A zero byte would cut the command short: the file is refused by name.
        const QString error = read == nyTextRead::ZeroByte
                                  ? QStringLiteral("Format error: zero byte in text file ") + path
                                  : parseFasteningCommand(text, *scene, command);
        if (!error.isEmpty()) {
            nyDialogs::warning(services.mainWindow(), QStringLiteral("Error"), error);
            break;
        }

        // Counted before the command so that the stage change described below can be detected.
        const int fixturesBefore = scene->stageFixtureCount();
        bool warnings = false;
        const int changed = executeFasteningCommand(scene, command.part, command.holeNames,
                                                    command.fixtureName, command.remove, warnings);
        // A fixture removed to make room for one too wide for its hole changes the stage
        // without counting: the trees must not keep showing it.
        if (changed > 0 || scene->stageFixtureCount() != fixturesBefore)
            refreshAfterFastening(scene);
        // The dialog appears only when something was changed; warnings alone appear only in the
        // log.
        if (changed > 0) {
            QString text =
                QString::number(changed) + QStringLiteral(" fixture elements are ") +
                (command.remove ? QStringLiteral("reamed") : QStringLiteral("installed"));
            if (warnings)
                text += QStringLiteral("\r\nCheck some warnings in log file");
            nyDialogs::information(services.mainWindow(), QStringLiteral("Run fastening command"),
                                   text);
        }
        total += changed;
    }
    // The sum over the files processed before any stop.
    return total;
}
