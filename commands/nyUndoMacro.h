#pragma once

#include <QUndoCommand>

#include <memory>
#include <vector>

// Several undo commands that the user undoes and redoes as one step: redo runs them in the
// order they were appended, undo in the reverse order. Owns them.
class nyCommandMacro : public QUndoCommand
{
public:
    explicit nyCommandMacro(const QString& text);
    ~nyCommandMacro() override;
    // Takes ownership; null is ignored.
    void append(QUndoCommand* command);
    int count() const { return int(m_commands.size()); }
    void undo() override;
    void redo() override;

private:
    std::vector<std::unique_ptr<QUndoCommand>> m_commands;
};
