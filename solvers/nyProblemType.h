#pragma once

// The formulation of a contact problem; the values are stored in project settings. The relative
// form is a primal problem whose relative flag is set and has no value of its own.
enum nyProblemType { nyPRIMAL = 0, nyDUAL = 1 };
