#pragma once

#include "commands/nyScriptManager.h"
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "nyUndoTestFixture.h"

#include <QFile>
#include <QRegularExpression>

// A generated project open in a scene that both the view (the undo window) and the script
// manager know, with the script commands run through the manager's evaluate.
class nyScriptCommandTest : public nyUndoCommandTest
{
protected:
    ~nyScriptCommandTest() override { m_manager.m_scene = nullptr; }

    // open() of the undo fixture, with the manager given the scene too.
    bool openScene(const QVector<QPoint>& holes, const QVector<int>& fastened = {})
    {
        if (!open(holes, fastened))
            return false;
        m_manager.m_scene = m_scene.get();
        return true;
    }
    // Holes at the first n nodes of the net, row by row.
    static QVector<QPoint> holes(int n)
    {
        QVector<QPoint> out;
        for (int i = 0; i < n; ++i)
            out << QPoint(i % 4, i / 4);
        return out;
    }
    // The result code of a script text: 0 for the empty message, else the code whose text it
    // is; -1 for any other message.
    int run(const QString& text)
    {
        const QString message = m_manager.evaluate(text, "test.js");
        if (message.isEmpty())
            return SCRIPT_OK;
        const int code = scriptResultTexts.indexOf(message);
        return code > 0 ? code : -1;
    }
    // Closes the project as the window does: the scene is deleted, the view shows none.
    void closeScene()
    {
        m_window.m_scene = nullptr;
        m_scene.reset();
    }
    nyFixtureTerm* holeFixture(int i) const { return m_scene->m_holes.at(i)->installedFixture; }
    // The current stage as a fixture list file.
    QByteArray fixtureFile(const QString& name)
    {
        const QString path = m_dir.file(name);
        if (!m_scene->saveInstalledFixtures(path))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    nyKLDScriptManager m_manager;
};

// A script string literal.
inline QString lit(const QString& text)
{
    return "\"" + text + "\"";
}

// Valid argument texts for every command, built by the writers the undo commands use.
struct ValidTexts
{
    ValidTexts()
    {
        fastener.name = "TF-32";
        fixture = writeFixtureTermText(&fastener, "Fixture", true);
        base = writeConnectionTermText(&fastener, "Fixture", true);
        const QVector<nyThroughConnectionTerm*> one = {&fastener};
        types = writeFixtureTypeListText(one, "FixtureTypes");
        fixtures = writeTermListText(one, "Fixtures", "Fixture");
        const QVector<nyThroughConnectionTerm*> holeList = {&hole};
        holes = writeTermListText(holeList, "Holes", "Hole");
    }

    // Every command but OpenNyr with valid arguments; with the project of the test each one
    // answers 0.
    QStringList calls() const
    {
        return {
            "AddClampProbe(\"FIXTURE_CLAMP\", 0, \"Normal(0, 0, 1)\", "
            "\"Points(Vector3(1, 2, 0), Vector3(1, 2, 0))\", \"Indices(0, 1)\")",
            "DeleteClampProbe(7)",
            "SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", \"SelectedIndicies(0)\", "
            "\"OldSelectedStates(false)\")",
            "DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Deselect\", \"DeselectedIndicies(0)\", "
            "\"OldSelectedStates(false)\")",
            "AddFFE(\"TF-32\", 0, 0, 1)",
            "DeleteFFE(0)",
            "AddFFEToSelected(\"TF-32\", " + fixture + ", \"HoleIndices(0)\")",
            "DeleteFFEFromSelected(\"TF-32\", \"HoleIndices(0)\")",
            "AddFFEToSet(\"HoleIndices(0)\")",
            "DeleteFFEFromSet(\"HoleIndices(0)\")",
            "DeleteFixture(\"FIXTURE_FASTENER\", " + base + ")",
            "AddFixture(\"FIXTURE_FASTENER\", 2, " + base + ")",
            "DeleteFixtureSet(" + types + ", \"Indices(5)\", " + fixtures + ")",
            "AddFixtureSet(" + types + ", \"Indices(0)\", " + fixtures + ")",
            "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(9)\", " + holes + ")",
            "AddHolesSet(\"FIXTURE_HOLE\", \"Indices(3)\", " + holes + ")",
            "ClearHolesSet(" + types + ", \"Indices(9)\", " + fixtures + ")",
            "FillHolesSet(" + types + ", \"Indices(9)\", " + fixtures + ")",
            "ModifyFixtureSet(\"FIXTURE_FASTENER\", 2, " + fixture + ", \"Indices(0)\")",
            "RollbackFixtureSet(\"FIXTURE_FASTENER\", " + fixtures + ", \"Indices(0)\")",
            "ModifyFixture(0, \"FIXTURE_FASTENER\", " + fixture + ")",
            "RollbackFixture(0, \"FIXTURE_FASTENER\", " + fixture + ")",
            "DeleteAllFixtures()",
            "RestoreAllFixtures(" + types + ", " + fixtures + ")",
        };
    }

    nyFastenerTerm fastener;
    nyHoleTerm hole;
    QString fixture, base, types, fixtures, holes;
};
