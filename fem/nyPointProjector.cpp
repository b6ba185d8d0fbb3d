#include "fem/nyPointProjector.h"

nyPointProjector::~nyPointProjector() = default;
