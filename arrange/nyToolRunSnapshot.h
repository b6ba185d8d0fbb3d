#pragma once

#include "commands/nyUndoWindow.h"
#include "core/nyRunFiles.h"
#include "gaps/nyGapField.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class QUndoCommand;
class nyNetScene;
class nyThroughConnectionTerm;
struct nyHoleClearance;
struct nyHoleDisplacement;

// The fixtures of every stage of a scene, by value: copies of the terms in stage order and the
// stage's hole records.
class nyStageFixturesImage
{
public:
    nyStageFixturesImage();
    ~nyStageFixturesImage();
    explicit nyStageFixturesImage(const nyNetScene& scene);
    nyStageFixturesImage(const nyStageFixturesImage&) = delete;
    nyStageFixturesImage& operator=(const nyStageFixturesImage&) = delete;

    // Gives every stage of scene copies of this image's fixtures and records and puts the
    // current stage's rivets, fasteners and drills into their holes. Stages beyond the image
    // are left alone.
    void apply(nyNetScene& scene) const;
    // Gives stage s of scene copies of this image's fixtures and records of stage s; the holes
    // are left to the caller. Nothing for a stage that either lacks.
    void applyStage(nyNetScene& scene, int s) const;
    // The number of stages imaged.
    int stageCount() const { return int(m_stages.size()); }
    // The terms of stage s (owned by the image); none for a stage outside the image.
    QList<nyThroughConnectionTerm*> stageTerms(int s) const;
    // True when both hold the same fixtures with the same values, stage by stage: every value
    // a fixture keeps, in its binary record or beside it (a fastener's normal force), but not
    // what the view works out on it or its selection. The hole records, which every solve
    // updates, are not compared.
    bool operator==(const nyStageFixturesImage& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const nyStageFixturesImage& other) const { return m_bytes != other.m_bytes; }
    // True when the hole records agree as well.
    bool sameRecords(const nyStageFixturesImage& other) const
    {
        return m_recordBytes == other.m_recordBytes;
    }
    // The terms of the stage that was current when the image was taken (owned by the image).
    QList<nyThroughConnectionTerm*> currentStageTerms() const;

private:
    struct Stage;
    std::vector<std::unique_ptr<Stage>> m_stages;
    int m_current = -1;
    // Every stage's terms (their binary form and the values it leaves out), and its records,
    // for the comparisons.
    QByteArray m_bytes;
    QByteArray m_recordBytes;
};

// The guard of one run of an arrangement, generator or test tool. It takes what the run may
// change (every stage's fixtures and the initial gap) and, while it lives, keeps the undo
// commands and script lines of the run to itself: the commands are run but not stacked, the
// lines held back. A run ends in one of two ways:
// - commit: the run's result stays, as one undo step that Undo reverses exactly (nothing when
//   the fixtures did not change); the script log gets the lines that replay it;
// - the guard goes out of scope without commit (a failure, or a tool that only evaluates):
//   every stage's fixtures go back to what they were, and nothing reaches the undo stack or
//   the script log.
// Either way the initial gap is the one from before the run: a gap file a tool loads is never
// the project's. The files the run writes (reports, tables, gap files) are held back likewise
// (nyRunFiles): they reach their places at commit() or keepFiles(), and a run that ends
// without either leaves every one of them as it was before the run, or absent.
class nyToolRunSnapshot : private nyUndoWindow
{
public:
    explicit nyToolRunSnapshot(nyNetScene* scene);
    ~nyToolRunSnapshot() override;
    nyToolRunSnapshot(const nyToolRunSnapshot&) = delete;
    nyToolRunSnapshot& operator=(const nyToolRunSnapshot&) = delete;

    // Keeps the run's fixtures as one undo step named text (when there is no single command
    // whose name it can take), and the files it wrote. Call once, at the end of a run that
    // succeeded.
    void commit(const QString& text);
    // The same, with a change the run made beside the fixtures (the fixture library, ...),
    // done already and undone by command: the run's fixtures and command make one undo step
    // named text, command alone when the fixtures did not change. Takes ownership; null is
    // commit(text).
    void commit(const QString& text, QUndoCommand* command);
    // Puts the files the run wrote in place, for a run that succeeded without a result for
    // the project (a test or an export). False when one of them cannot be put in place:
    // unkeptFile() names it.
    bool keepFiles();
    QString unkeptFile() const { return m_files.failedFile(); }
    // The run's files, for a log that its failure message names (nyRunFiles::keepOnFailure).
    nyRunFiles& files() { return m_files; }

private:
    // What the run's commands reach of the window: the same window, but a stack and a log of
    // the run's own.
    nyNetScene* scene() const override;
    int appendScriptLine(const QString& line) override;
    void markUnsaved() override;
    void setSelectionMode(int mode) override;
    void redrawView() override;
    void pushCommand(QUndoCommand* command) override;
    void clearUndoStack() override;
    void openProjectForScript(const QString& path) override;

    // Puts the fixtures of image and the initial gap from before back where they changed.
    void restore(const nyStageFixturesImage& image);
    void release();

    nyRunFiles m_files;
    nyNetScene* m_scene = nullptr;
    nyUndoWindow* m_previous = nullptr;
    bool m_released = false;
    std::shared_ptr<nyStageFixturesImage> m_before;
    nyGapField m_initialGap;
    std::vector<std::unique_ptr<QUndoCommand>> m_commands;
    QStringList m_lines;
};
