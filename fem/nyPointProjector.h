#pragma once

#include "core/nyV3d.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QIODevice;
class nyBdfModel;
class nyFemReportSink;

// Where a point lies on the finite-element model: the Nastran ids of the grid points that
// carry it and their interpolation weights (same order). Empty: the point was not placed.
struct nyProjectionResult
{
    qint32 pointIndex = 0;
    QVector<qint32> gridIds;
    QVector<double> weights;

    bool isEmpty() const { return gridIds.isEmpty(); }
};

// Places named points on the surface of a finite-element model it owns: on a grid point, an
// element edge or an element face, or else by the nearest projection onto a nearby triangle or
// quadrilateral. Callers clear the lists, append the points and set the model directly.
class nyPointProjector
{
public:
    // Takes model and sink (what the model reports to; may be null) into its ownership.
    explicit nyPointProjector(nyBdfModel* model = nullptr, nyFemReportSink* sink = nullptr);
    virtual ~nyPointProjector();
    nyPointProjector(const nyPointProjector&) = delete;
    nyPointProjector& operator=(const nyPointProjector&) = delete;

    nyBdfModel* model() const { return m_model.get(); }
    // Replaces the model (and what it reports to), deleting the former ones.
    void setModel(nyBdfModel* model, nyFemReportSink* sink = nullptr);

    void addPointName(const QString& name) { m_pointNames.append(name); }
    // Name i; empty when there is no such name.
    QString pointName(int i) const { return m_pointNames.value(i); }
    // Result i (i must exist).
    nyProjectionResult projection(int i) const { return m_results.at(i); }

    // The grid point, edge or face that p lies on within tolerance (point index 0); empty when
    // none, or without a model. Each is measured in space within tolerance times the larger of
    // p's distance from the origin and the model's size: a grid point carries its grid, a point
    // on an edge the edge's two grids.
    nyProjectionResult locate(const nyV3d& p, float tolerance) const;
    // The Nastran ids of every grid point that p coincides with by the grid test of locate(), in
    // model order: more than one where stacked parts have a grid each at one position.
    QVector<qint32> gridIdsAt(const nyV3d& p, float tolerance) const;
    // The nearest projection of p onto a triangle or quadrilateral whose bounding box, enlarged
    // by margin, holds p on some axis; appends the projection to the projected points when one
    // is found.
    nyProjectionResult projectNearest(const nyV3d& p, float margin);
    // Places every point (locate, else the nearest projection); the index of the first point
    // not placed, or -1.
    int projectAll();
    // One line per placed point: its name and the projected x, y and z with 3 decimals.
    // False when the device does not take every byte.
    bool writeProjections(QIODevice* device) const;
    // Appends the points of a named-point text: lines split at "=", ",", CR and LF, fields at
    // blanks and tabs; a line of three fields is x y z, of four a name and x y z (the name goes
    // to the point names). The first line of another field count ends the reading; a field
    // that is no number reads as 0. A line with a number that is nan, inf or beyond the float
    // range ends the reading too, and is given in notFiniteLine when asked for (else that is
    // left empty). The number of points appended.
    int readPoints(const QByteArray& text, QString* notFiniteLine = nullptr);
    // Sets the result grid ids to the grid ids of the results, each once, in order of first
    // appearance.
    void fillResultGridIds();

    QVector<nyV3d> m_points;
    QVector<nyV3d> m_projectedPoints;
    QVector<nyProjectionResult> m_results;
    QStringList m_pointNames;
    // Grid ids whose printed results the coarse-model coupling reads, each once.
    QVector<qint32> m_resultGridIds;
    // The coupling's record of the model's files as they were read: a digest of each by its
    // clean absolute path, so that a run takes only files unchanged since.
    QHash<QString, QByteArray> m_modelFileDigests;

private:
    // The Nastran id of grid number n: the old id of the grid map's entry n - 1; -1 beyond the
    // map, -2 without one.
    qint32 gridIdOf(int gridNumber) const;
    // The position of grid number n; false when the model has no such grid.
    bool gridPosition(int gridNumber, nyV3d& position) const;
    // The diagonal of the box around the model's grid points (the model must exist); kept
    // until the model is replaced.
    float modelSize() const;

    // Declared first so that it outlives the model that reports to it.
    std::unique_ptr<nyFemReportSink> m_sink;
    std::unique_ptr<nyBdfModel> m_model;
    mutable float m_modelSize = -1.0f; // -1 until modelSize() measured the model
};
