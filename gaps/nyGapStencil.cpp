#include "gaps/nyGapStencil.h"

nyGapStencil::~nyGapStencil() = default;
