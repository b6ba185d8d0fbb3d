#pragma once

#include <QVector>

// A gap value per node pair of every complex node of the model: entry i holds one value per
// pair of complex node i of the scene's complex-node table, in pair order. A field has the
// shape of the model when its entry count and every entry's length match the table. A plain
// value; an empty field means that there is no data.
using nyGapField = QVector<QVector<float>>;
