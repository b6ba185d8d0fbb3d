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
