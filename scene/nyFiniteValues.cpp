/*
 * Finds the non-finite floats of an opened scene, sets each to 0 and turns each into a message
 * line. Repair holds a file name and a shared line list. Its value, vector, points and term
 * methods build from one float up to a whole term, adding a line for each value set to 0.
 * repairNonFiniteValues runs one Repair over the holes, tagged with the fastening map file, and
 * another over the stages. nonFiniteReadLines formats values that a reader already read as 0, and
 * reportNonFiniteValues logs and shows the lines gathered.
 */
#include "scene/nyFiniteValues.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"

#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <cmath>

namespace {

// The file name is copied, but the line list is held by reference, so the list must outlive the
// Repair; both Repairs of one call write into the same list.
class Repair
{
public:
    Repair(const QString& file, QStringList& lines) : m_file(file), m_lines(lines) {}

    void value(float& v, const QString& what)
    {
        // Finite values, including 0 and negative ones, pass untouched and add no line; nan, +inf
        // and -inf all become 0.
        if (std::isfinite(v))
            return;
        m_lines.append(m_file + QStringLiteral(": ") + what +
                       QStringLiteral(" is not a finite number; it reads as 0"));
        v = 0.0f;
    }
    void vector(nyV3d& v, const QString& what)
    {
        // Each component is checked on its own, so a vector with nan in x and z gives two lines
        // and keeps its finite y.
        value(v.x, what + QStringLiteral(" x"));
        value(v.y, what + QStringLiteral(" y"));
        value(v.z, what + QStringLiteral(" z"));
    }
    void points(QVector<nyV3d>& list, const QString& what)
    {
        for (nyV3d& v : list)
            vector(v, what);
    }
    void term(nyThroughConnectionTerm* t, const QString& kind)
    {
        const QString name = kind + QStringLiteral(" \"") + t->name + QStringLiteral("\" ");
        vector(t->pivotPosition, name + QStringLiteral("position"));
        vector(t->normal, name + QStringLiteral("axis"));
        points(t->posStart, name + QStringLiteral("entry point"));
        points(t->posEnd, name + QStringLiteral("exit point"));
        // Each dynamic_cast block runs for every class the term's dynamic type is or derives from,
        // so a term can match more than one block.
        if (auto* f = dynamic_cast<nyFixtureTerm*>(t)) {
            value(f->diameter, name + QStringLiteral("diameter"));
            value(f->length, name + QStringLiteral("length"));
            value(f->forceX, name + QStringLiteral("force x"));
            value(f->forceY, name + QStringLiteral("force y"));
            value(f->forceZ, name + QStringLiteral("force z"));
            value(f->forceN, name + QStringLiteral("normal force"));
            value(f->forceT, name + QStringLiteral("tangential force"));
            value(f->pressure, name + QStringLiteral("pressure"));
            value(f->thickness, name + QStringLiteral("thickness"));
        }
        if (auto* d = dynamic_cast<nyDrillTerm*>(t))
            for (float& force : d->partForces)
                value(force, name + QStringLiteral("part force"));
        if (auto* c = dynamic_cast<nyClampTerm*>(t)) {
            points(c->forces, name + QStringLiteral("force"));
            value(c->thickness, name + QStringLiteral("thickness"));
        }
    }

private:
    QString m_file;
    QStringList& m_lines;
};

} // namespace

QStringList repairNonFiniteValues(nyNetScene& scene)
{
    QStringList lines;
    Repair map(scene.m_project.fasteningMap, lines);
    for (nyHoleTerm* hole : qAsConst(scene.m_holes)) {
        // The hole size is checked here because term only covers the common fields and the
        // fixture, drill and clamp fields.
        map.value(hole->size, QStringLiteral("hole \"") + hole->name + QStringLiteral("\" diameter"));
        map.term(hole, QStringLiteral("hole"));
    }
    // Stage values are reported under the operation-stage file when the project names one, else
    // under the installed-fixture file.
    const QString fixtures = scene.m_project.operationStages.isEmpty()
                                 ? scene.m_project.fixtureInstalled
                                 : scene.m_project.operationStages;
    Repair stages(fixtures, lines);
    for (nyOperationStage* stage : qAsConst(scene.m_stages)) {
        // Gravity is repaired on a copy and then always set back, even when nothing changed.
        nyV3d gravity = stage->gravity();
        stages.vector(gravity, QStringLiteral("stage \"") + stage->name() +
                                   QStringLiteral("\" gravity"));
        stage->setGravity(gravity);
        for (int i = 0; i < stage->fixtureCount(); ++i)
            stages.term(stage->fixture(i), QStringLiteral("fixture"));
    }
    return lines;
}

QStringList nonFiniteReadLines(const QString& file, const QStringList& texts)
{
    QStringList lines;
    for (const QString& text : texts)
        lines << file + QStringLiteral(": a value \"") + text +
                     QStringLiteral("\" is not a finite number; it reads as 0");
    return lines;
}

void reportNonFiniteValues(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    for (const QString& line : lines)
        nyAppLog::appendLine(line);
    nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Values not finite"),
                       QStringLiteral("The project holds values that are not finite numbers:\n\n") +
                           lines.join(QLatin1Char('\n')),
                       QMessageBox::Ok);
}
