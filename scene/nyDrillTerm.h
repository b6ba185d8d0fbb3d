#pragma once

#include "scene/nyFixtureTerm.h"

// A drill: inserted into a hole like a fastener, with one normal force per pierced part.
class nyDrillTerm : public nyFixtureTerm
{
public:
    nyDrillTerm();
    nyDrillTerm& operator=(const nyDrillTerm& other);

    ~nyDrillTerm() override;
    bool readText(const char* cursor, const char*& next) override;
    bool writeText(QIODevice* device) const override;
    // The fixture copy, then the other drill's per-part forces over this drill's.
    void copyFrom(const nyThroughConnectionTerm* other) override;
    bool writeBinary(QIODevice* device) const override;
    bool readBinary(QIODevice* file) override;
    QString typeName() const override;
    quint32 displayColor(int state) const override;

    QVector<float> partForces; // normal force on each pierced part, in the order of partIndices
};
