/*
 * Groups undo commands into one undo step: it owns each appended command, redoes them front to
 * back and undoes them back to front.
 */
#include "commands/nyUndoMacro.h"

nyCommandMacro::nyCommandMacro(const QString& text)
{
    setText(text);
}

nyCommandMacro::~nyCommandMacro() = default;

void nyCommandMacro::append(QUndoCommand* command)
{
    if (command)
        m_commands.emplace_back(command);
}

void nyCommandMacro::redo()
{
    for (const auto& command : m_commands)
        command->redo();
}

void nyCommandMacro::undo()
{
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
        (*it)->undo();
}
