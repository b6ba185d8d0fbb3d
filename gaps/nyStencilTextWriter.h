#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

class nyGapStencil;

// The stencil text files (".stg") that the stencil save writes, one per stencil, in the layout
// that the stencil text reader reads back.

// The file of a stencil: the chosen name with every ".stg" (exact case) replaced by "_", p1,
// "_", p2, ".stg". A name without ".stg" stays as it is, so every stencil writes that one file.
QString stencilTextFileName(const QString& chosenName, int part1, int part2);
// The text of a stencil: header, point lines, empty line, quadrangles; lines ended by CR LF.
// nodeId gives the finite-element node id of a net-node index (1 for an index outside the
// node table); a point's id is written negative unless it is a master point.
QByteArray stencilTextHeader(const nyGapStencil& stencil);
QByteArray stencilTextPointLine(const nyGapStencil& stencil, int k,
                                const std::function<int(int node)>& nodeId);
QByteArray stencilTextTail(const nyGapStencil& stencil);
// Writes every stencil to its file in list order. Stops at the first file that cannot be
// written (files written before stay); false then, with that file's name in failedFile.
bool saveStencilTexts(const QVector<nyGapStencil*>& stencils, const QString& chosenName,
                      const std::function<int(int node)>& nodeId, QString* failedFile = nullptr);
