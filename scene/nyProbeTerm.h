#pragma once

#include "scene/nyThroughConnectionTerm.h"

// A measuring point: placed without a hole, shows a measured value.
class nyProbeTerm : public nyThroughConnectionTerm
{
public:
    nyProbeTerm();
    nyProbeTerm& operator=(const nyProbeTerm& other);

    // The base fields; the measured value is not copied but reset to none.
    void copyFrom(const nyThroughConnectionTerm* other) override;
    QString typeName() const override;
    quint32 displayColor(int state) const override;

    float result = 3.4e38f; // measured value; 3.4e38 means none
};
