#pragma once

#include "scene/nyThroughConnectionTerm.h"

// A clamp: presses a stack without a hole, with one force vector per pierced part.
class nyClampTerm : public nyThroughConnectionTerm
{
public:
    nyClampTerm();
    nyClampTerm& operator=(const nyClampTerm& other);

    ~nyClampTerm() override;
    bool readText(const char* cursor, const char*& next) override;
    bool writeText(QIODevice* device) const override;
    // The base fields, result and thickness; forces get exactly one entry per pierced part.
    void copyFrom(const nyThroughConnectionTerm* other) override;
    bool writeBinary(QIODevice* device) const override;
    bool readBinary(QIODevice* file) override;
    QString typeName() const override;
    quint32 displayColor(int state) const override;

    // One force per part: the missing entries of a short list added, zero.
    void fillForces();
    QVector<nyV3d> forces;  // clamping force per pierced part, in the order of partIndices
    float result = 3.4e38f; // computed value; 3.4e38 means none
    float thickness = 0.0f; // clamped thickness
    int forceIndex = 0;     // the force last edited in the clamp dialog; not stored in files
};
