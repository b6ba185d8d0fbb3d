/*
 * Reads a list of hole numbers and, in that order, installs each hole's default fastener in the
 * current stage, first removing any fixture the hole already holds. It needs a valid current
 * stage, and default fasteners that are assigned or that the user assigns in the dialog. Each
 * replacement is logged, and one warning covers all of them.
 */
#include "scene/nyNetScene.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

QVector<qint32> nyNetScene::parseFasteningSequence(const QByteArray& text)
{
    // Runs of separators split into empty pieces, which are skipped, so "3;;5" gives two holes.
    static const QRegularExpression separators(QStringLiteral("[; \\t,\\n\\r]"));
    // Read as a C string, the text ends at its first zero byte.
    const QString sequence = QString::fromLatin1(text.constData());
    QVector<qint32> holes;
    QSet<qint32> listed;
    for (const QString& piece : sequence.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = piece.toInt(&ok, 10);
        // Pieces that are not integers are dropped, and a repeated number keeps its first place:
        // "3;5,3 x 7" gives 3, 5, 7.
        if (ok && !listed.contains(index)) {
            listed.insert(index);
            holes.append(index);
        }
    }
    return holes;
}

bool nyNetScene::loadFasteningSequence(const QString& path)
{
    if (m_currentStage < 0 || m_currentStage >= m_stages.size())
        return false;
    QByteArray text;
    if (readTextFileBytes(path, text) != nyTextRead::Done)
        return false;
    const QVector<qint32> sequence = parseFasteningSequence(text);

    QWidget* window = nyAppServices::instance().mainWindow();
    if (!hasDefaultFasteners()) {
        const int result = nyDialogs::defaultFasteners(window);
        // A nonzero dialog result, or defaults still missing afterwards, stops the load before any
        // hole is touched.
        if (result != 0 || !hasDefaultFasteners()) {
            nyDialogs::warning(window, QStringLiteral("Warning"),
                               QStringLiteral("Please, assign default fastners"));
            return false;
        }
    }

    bool replaced = false;
    for (const qint32 b : sequence) {
        nyHoleTerm* target = hole(b);
        // Numbers that name no hole are skipped.
        if (!target)
            continue;
        if (target->installedFixture) {
            removeStageFixture(stageFixtureIndex(target->installedFixture), false);
            nyAppLog::appendLine(
                QStringLiteral("Hole #%1 already had FFE. It is replaced by slv file data.")
                    .arg(b));
            replaced = true;
        }
        const nyFixtureTerm* entry = m_fixtureLibrary.find(target->defaultFastenerName);
        // Fixtures installed for earlier holes stay installed, and the replacement warning is not
        // shown.
        if (!entry)
            return false;
        installFixture(entry, b);
    }

    if (replaced) {
        nyDialogs::warning(window, QStringLiteral("Warning"),
                           QStringLiteral("Some FFE were replaced. See log file for details."));
    }
    return true;
}
