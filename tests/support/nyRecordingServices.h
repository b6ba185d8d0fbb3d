#pragma once

#include "core/nyAppServices.h"

#include <QStringList>

// Application services that record every call as a line of text ("progress 0 0",
// "calcState 1", "tree fillStageTree", "exit 0", ...) and answer from settable fields.
// Installs itself on construction and restores the default on destruction.
class nyRecordingServices : public nyAppServices
{
public:
    nyRecordingServices();
    ~nyRecordingServices() override;

    void progress(int phase, int value) override;
    void loadingProgress(int phase, int value) override;
    void repaintNow() override;
    void setCalcState(int state) override;
    void setCalcIcon(const QString& iconPath) override;
    void refreshTree(const QString& treeName) override;
    QString dataPath() const override { return m_dataPath; }
    QString projectFileName() const override { return m_projectFileName; }
    QWidget* mainWindow() const override { return m_mainWindow; }
    bool scriptLogRecording() const override { return m_scriptLogRecording; }
    void setScriptLogRecording(bool on) override;
    void exitProcess(int code) override;

    // Recorded lines that begin with prefix.
    QStringList callsStartingWith(const QString& prefix) const;

    QStringList m_calls;
    QString m_dataPath;
    QString m_projectFileName;
    QWidget* m_mainWindow = nullptr;
    int m_lastCalcState = -1;
    int m_exitCode = -1;
    bool m_scriptLogRecording = true;
};
