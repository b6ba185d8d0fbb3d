// The session's steps on holes through their edit dialogs: the only hole of a size updated in
// the group dialog, renamed or removed in its own; select and fill over holes of two default
// fasteners; a hole moved by the position fields of its own dialog.

#include "nyWindowSession.h"

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "nets/nyNetNode.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "view/nyGlWidget.h"

#include <QLineEdit>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// The holes that are alone in their link (the only hole of their size).
QVector<int> onlyHolesOfTheirSize(const nyNetScene* s)
{
    QVector<int> alone;
    for (const nyFastenerHoleLink& link : s->m_fastenerHoleLinks)
        if (link.holes.size() == 1 && s->hole(link.holes.first()))
            alone << link.holes.first();
    return alone;
}

} // namespace

bool nyWindowSession::stepHoles(const QString& kind)
{
    nyNetScene* s = scene();
    QVector<int> empty;
    for (int h = 0; h < s->m_holes.size(); ++h)
        if (!s->m_holes[h]->installedFixture)
            empty << h;
    const QVector<int> alone = onlyHolesOfTheirSize(s);
    QVector<int> emptyAlone;
    for (int h : alone)
        if (empty.contains(h))
            emptyAlone << h;

    if (kind == "edit only hole") {
        // The group dialog on the only hole of a size, alone or with another hole, Update with
        // its size typed (the other hole takes it) or the field left as it shows. Without such
        // a hole, one hole is given a size of its own first, as a person makes one.
        if (s->m_holes.isEmpty())
            return false;
        int h = alone.isEmpty() ? -1 : alone[below(alone.size())];
        QString typed;
        if (h < 0) {
            h = below(s->m_holes.size());
            typed = QString::number(5.6 + 0.8 * below(2));
        } else if (below(3) != 0) {
            typed = QString::number(double(s->m_holes[h]->size), 'g', 6);
        }
        QList<nyThroughConnectionTerm*> terms{s->m_holes[h]};
        if (below(2) == 0 && s->m_holes.size() > 1) {
            const int other = (h + 1 + below(s->m_holes.size() - 1)) % s->m_holes.size();
            terms << s->m_holes[other];
        }
        nyDialogRunner::install([typed](QDialog& dialog) {
            auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog);
            if (!hole)
                return 0;
            if (!typed.isEmpty())
                hole->findChild<QLineEdit*>("m_D")->setText(typed);
            hole->onPressedUpdate();
            return dialog.result();
        });
        m_window.editTermSet(terms);
        nyDialogRunner::install(nullptr);
        return true;
    }
    if (kind == "rename only hole" || kind == "remove only hole" || kind == "move hole by dialog") {
        // A click on an empty hole (the only one of its size when there is one) opens its own
        // dialog: a new name, Remove, or new position fields, then Update.
        if (empty.isEmpty())
            return false;
        const bool remove = kind == "remove only hole";
        // Never the last few: the holes carry the rest of the session.
        if (remove && s->m_holes.size() <= 4)
            return false;
        const QVector<int>& from =
            emptyAlone.isEmpty() || kind == "move hole by dialog" ? empty : emptyAlone;
        const int h = from[below(from.size())];
        const nyHoleTerm* hole = s->m_holes[h];
        QStringList position;
        if (kind == "move hole by dialog") {
            // The point of a net node of the hole's first part that no hole stands by, so that
            // the hole takes a node of its own there; at times a point off the nets, which the
            // dialog refuses (no change, no step).
            if (hole->partIndices.isEmpty() || hole->posStart.isEmpty())
                return false;
            const int part = hole->partIndices.first();
            QVector<nyV3d> free;
            for (const nyNetNode& node : s->m_netNodes) {
                if (node.m_part != part)
                    continue;
                bool taken = false;
                for (const nyHoleTerm* other : qAsConst(s->m_holes)) {
                    const int k = other->partIndices.indexOf(part);
                    const nyV3d p = other->posStart.value(k < 0 ? 0 : k);
                    const nyV3d d{p.x - node.m_position.x, p.y - node.m_position.y,
                                  p.z - node.m_position.z};
                    taken = taken || std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 6.0f;
                }
                if (!taken)
                    free << node.m_position;
            }
            nyV3d target = hole->posStart.first();
            if (!free.isEmpty() && below(5) != 0) {
                target = free[below(free.size())];
            } else {
                target.x += 1000.0f;
            }
            for (float v : {target.x, target.y, target.z})
                position << QString::number(double(v), 'g', 9);
        }
        const QString name = hole->name + "r";
        singleSelection();
        nyDialogRunner::install([&](QDialog& dialog) {
            auto* edit = qobject_cast<nyWinDialogHoleUpdate*>(&dialog);
            if (!edit)
                return 0;
            if (remove) {
                edit->onPressedRemove();
                return dialog.result();
            }
            if (position.isEmpty()) {
                edit->m_name->setText(name);
            } else {
                edit->m_comboPartPos->setCurrentIndex(0);
                edit->m_posX->setText(position[0]);
                edit->m_posY->setText(position[1]);
                edit->m_posZ->setText(position[2]);
            }
            edit->onPressedUpdate();
            return dialog.result();
        });
        m_window.onSelectHole(h);
        nyDialogRunner::install(nullptr);
        return true;
    }
    if (kind == "fill mixed defaults") {
        // Select and fill over empty holes of two default fasteners, in hole order. Without
        // them, a person makes them first: a second library fastener, a size of its own for
        // every other empty hole, and that size's default fastener chosen.
        const auto byName = [&] {
            QMap<QString, QVector<int>> holes;
            for (int h = 0; h < scene()->m_holes.size(); ++h) {
                const nyHoleTerm* hole = scene()->m_holes[h];
                if (!hole->installedFixture &&
                    scene()->m_fixtureLibrary.find(hole->defaultFastenerName) != nullptr)
                    holes[hole->defaultFastenerName] << h;
            }
            return holes;
        };
        if (empty.size() < 2 || s->m_currentStage < 0)
            return false;
        if (byName().size() < 2) {
            QStringList fasteners;
            for (const nyFixtureTerm* entry : s->m_fixtureLibrary.entries())
                if (entry->type == FIXTURE_FASTENER && entry->diameter <= 3.2f &&
                    !fasteners.contains(entry->name))
                    fasteners << entry->name;
            if (fasteners.size() < 2) {
                addLibraryFastener(QString("M-%1").arg(m_step), "3");
                fasteners << QString("M-%1").arg(m_step);
            }
            QList<nyThroughConnectionTerm*> terms;
            for (int k = 0; k < empty.size(); k += 2)
                terms << scene()->m_holes[empty[k]];
            const float size = 6.4f;
            nyDialogRunner::install([](QDialog& dialog) {
                auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog);
                if (!hole)
                    return 0;
                hole->findChild<QLineEdit*>("m_D")->setText("6.4");
                hole->onPressedUpdate();
                return dialog.result();
            });
            m_window.editTermSet(terms);
            nyDialogRunner::install(nullptr);
            const int link = scene()->fastenerHoleLinkIndex(size);
            if (link < 0)
                return true;
            // Another fastener than the first empty hole of another size has.
            const QString first = scene()->m_holes[empty[1]]->defaultFastenerName;
            QString name = fasteners.last();
            for (const QString& f : qAsConst(fasteners))
                if (f != first)
                    name = f;
            chooseDefaultFastener(link, name, true);
        }
        const QMap<QString, QVector<int>> holes = byName();
        if (holes.size() < 2)
            return true;
        QVector<int> chosen;
        for (const QVector<int>& of : holes)
            chosen += of;
        std::sort(chosen.begin(), chosen.end());
        QUndoStack* stack = m_window.undoStack();
        stack->push(new nyCommandSelectSet(chosen, SELECTION_MODE_HOLE_GROUP, true));
        stack->push(new nyCommandAddFFEToSelected(nullptr));
        return true;
    }
    return false;
}
