// The window session's steps over the initial gap, its stencils and the coordinate grid: the
// Gap menu's and the gap tool bars' loading actions, with the files they read prepared in the
// project's folder as the window's own writers (or a person) write them.

#include "nyWindowSession.h"

#include "app/nyWinMain.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace {

// An stg template of one slot over the first two parts: four master points at the corners of
// the nodes of the first part, with the gaps given, and their quadrangle.
QByteArray stencilText(const nyNetScene* s, const float gaps[4])
{
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z = 0;
    bool first = true;
    for (int i = 0; i < s->m_netNodes.size(); ++i) {
        const nyNetNode& node = s->m_netNodes.at(i);
        if (node.m_part != 0)
            continue;
        const nyV3d& p = node.m_position;
        x0 = first ? p.x : std::min(x0, p.x);
        x1 = first ? p.x : std::max(x1, p.x);
        y0 = first ? p.y : std::min(y0, p.y);
        y1 = first ? p.y : std::max(y1, p.y);
        z = p.z;
        first = false;
    }
    // Names without A, B, C or D: standard loading, without the question of the A/B modes.
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    QByteArray text = " method = 0\r\n numSlots = 1\r\n"
                      " numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz\r\n"
                      " slotParts1 = 0 1\r\n"
                      " numStencilNodes = 4 : n nodeID x y z GAP point_name\r\n";
    for (int i = 0; i < 4; ++i)
        text += QString("  %1  0  %2  %3  %4  %5  p%1\r\n")
                    .arg(i + 1)
                    .arg(double(corners[i][0]), 0, 'g', 9)
                    .arg(double(corners[i][1]), 0, 'g', 9)
                    .arg(double(z), 0, 'g', 9)
                    .arg(double(gaps[i]))
                    .toLatin1();
    text += " NumQuadrangles = 1\r\n  1  2  3  4\r\n";
    return text;
}

} // namespace

QString nyWindowSession::prepareGapFiles()
{
    nyNetScene* s = scene();
    if (!s || !s->multinet())
        return "no nets for the gap files";
    // The initial gap as "Save Init gap to txt file" writes it, from a gap of its own.
    nyGapField gaps;
    s->initialGapField(gaps);
    nyGapField changed = gaps;
    for (QVector<float>& entry : changed)
        for (float& value : entry)
            value -= 0.03f;
    s->setInitialGapField(changed);
    m_dialogs.answer(folder() + "/sessionTxtGap.txt");
    triggerAction("Save Init gap to txt file");
    s->setInitialGapField(gaps);
    if (!QFile::exists(folder() + "/sessionTxtGap_initgap_net0.txt"))
        return "cannot write the txt gap file";
    // Two stg templates of other master gaps, and measured gaps at their points.
    const float first[4] = {0.1f, 0.2f, 0.15f, 0.05f};
    const float second[4] = {-0.05f, 0.25f, 0.3f, 0.12f};
    if (!writeFile("sessionStencil0.stg", stencilText(s, first)) ||
        !writeFile("sessionStencil1.stg", stencilText(s, second)) ||
        !writeFile("sessionStg.txt", "0.11 0.07 0.2 0.18\r\n0.01 0.02 0.03 0.04\r\n"))
        return "cannot write the stg files";
    // Two coordinate grids.
    if (!writeFile("sessionGrid0.dat",
                   "NumLines = 2\r\nG1 0 0 0\r\nG1 3 0 0\r\nG2 0 2 0\r\nG2 3 2 0\r\n") ||
        !writeFile("sessionGrid1.dat", "NumLines = 1\r\nH1 0 0 0.5\r\nH1 0 2 0.5\r\n"))
        return "cannot write the grid files";
    return QString();
}

bool nyWindowSession::stepGaps(const QString& kind)
{
    nyNetScene* s = scene();
    if (kind == "load gap txt") {
        // The project's one net reads one file (several nets read a folder of files).
        if (!s->multinet() || !s->multinet()->m_nets.isEmpty())
            return false;
        m_dialogs.answer(folder() + "/sessionTxtGap_initgap_net0.txt");
        triggerAction("Load Init gap from txt file");
    } else if (kind == "reset stencil") {
        // A template, its stencil rewritten (OK) when the parts already have one.
        m_dialogs.answer(QStringList{folder() + QString("/sessionStencil%1.stg").arg(below(2))});
        m_dialogs.answer(int(QMessageBox::Ok));
        triggerAction("Reset stg template");
    } else if (kind == "load stg gaps") {
        if (s->m_stencils.isEmpty())
            return false;
        m_dialogs.answer(folder() + "/sessionStg.txt");
        triggerAction("Load Init gaps based on stg points");
    } else if (kind == "load statistics") {
        // The statistics of the verification have the gap file's form.
        m_dialogs.answer(folder() + QString("/sessionGap%1.bin").arg(below(2)));
        triggerAction("Load statistics");
    } else if (kind == "interpolate gap") {
        if (s->m_stencils.isEmpty())
            return false;
        QAction* action = m_window.getVertToolBar()->action("Interpolate initial gap");
        action->setEnabled(true);
        action->trigger();
    } else if (kind == "load grid") {
        m_dialogs.answer(folder() + QString("/sessionGrid%1.dat").arg(below(2)));
        triggerAction("Load coordinate grid");
    } else {
        return false;
    }
    return true;
}

QStringList nyWindowSession::outsideText(const nyNetScene* s)
{
    QStringList lines;
    if (!s)
        return lines;
    const auto name = [](const QString& path) { return QFileInfo(path).fileName(); };
    lines << "grid file " + name(s->m_project.coordinateGrid) + " lines " +
                 s->m_gridLineNames.join(",");
    lines << "stencil file " + name(s->m_project.initGapStencil);
    for (const nyGapStencil* st : s->m_stencils) {
        QStringList masters;
        for (int m : st->m_masterPoints)
            masters << QString::number(m);
        lines << QString("stencil parts %1 %2 masters %3")
                     .arg(st->m_part1)
                     .arg(st->m_part2)
                     .arg(masters.join(","));
        for (const nyStgPoint& p : st->m_points)
            lines << QString("  %1 %2 %3 %4 gap %5")
                         .arg(p.name)
                         .arg(double(p.x))
                         .arg(double(p.y))
                         .arg(double(p.z))
                         .arg(double(p.gap), 0, 'g', 9);
    }
    // The gap files keep six digits, as the model text does.
    nyGapField gaps;
    s->initialGapField(gaps);
    for (int i = 0; i < gaps.size(); ++i) {
        QStringList values;
        for (float v : gaps[i])
            values << QString::number(double(v), 'g', 6);
        lines << QString("initial gaps %1: %2").arg(i).arg(values.join(" "));
    }
    for (const nyOperationStage* stage : s->m_stages)
        lines << "stage " + stage->name() + " load " + name(stage->gravityLoadFile());
    // The project file's other files by name, the library and the default fasteners.
    const nyProjectDescription& p = s->m_project;
    QStringList files;
    for (int i = 0; i < p.partCount && i < MAX_PARTS; ++i)
        files << name(p.partFiles[i]) + " " + p.partNames[i];
    for (const QString& file : {p.fasteningMap, p.fixtureInstalled, p.fictitiousFixations,
                                p.fastenerHoleLinks, p.operationStages})
        files << name(file);
    for (const QStringList* list :
         {&p.calcNetStructures, &p.rigidityMatrices, &p.rigidityMatrices3D, &p.relativeMatrices,
          &p.netFlexMatrices, &p.monitorMatrices, &p.gravityMatrices, &p.initialGaps})
        for (const QString& file : *list)
            files << name(file);
    lines << "files " + files.join(", ");
    for (const nyFixtureTerm* entry : s->m_fixtureLibrary.entries())
        lines << QString("library %1 type %2 diameter %3")
                     .arg(entry->name)
                     .arg(entry->type)
                     .arg(double(entry->diameter));
    for (const nyFastenerHoleLink& link : s->m_fastenerHoleLinks)
        lines << QString("default %1 for %2 holes %3")
                     .arg(link.fastenerName)
                     .arg(double(link.size))
                     .arg(link.holes.size());
    return lines;
}
