// The external finite-element solver of the coarse-model coupling. No solver ships with the
// program: the executable is the one the user names in the settings, started directly (no
// shell) with a fixed argument list, so nothing read from a project or deck reaches the command.

#include "fem/nyCfem.h"

#include <QFileInfo>
#include <QProcess>

bool runCfemSolverProcess(const QString& program, const QString& deck, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (program.trimmed().isEmpty())
        return fail(QStringLiteral("no solver is named in the setting \"") +
                    QLatin1String(cfemSolverSettingKey) + QLatin1Char('"'));
    QProcess process;
    process.setProgram(program);
    process.setArguments(cfemSolverArguments(deck));
    process.setWorkingDirectory(QFileInfo(deck).absolutePath());
    // The solver's own console output is not read; it must not fill a pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return fail(program + QStringLiteral(" cannot be started: ") + process.errorString());
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(program + QStringLiteral(" crashed"));
    if (process.exitCode() != 0)
        return fail(program + QStringLiteral(" ended with code ") +
                    QString::number(process.exitCode()));
    return true;
}
