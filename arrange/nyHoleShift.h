#pragma once

class nyNetScene;

// How the hole shift generator draws each hole's tangential shift.
enum nyHoleShiftMode {
    HOLE_SHIFT_NORMAL = 0,  // normal draws, the half-width being three standard deviations
    HOLE_SHIFT_UNIFORM = 1, // uniform draws within the half-width
    HOLE_SHIFT_CONSTANT = 2 // the same test shift of length diameter for every hole
};

// Gives every hole of the scene a new shift in the tangent plane of its first complex node's
// first net node: u t + w (n x t), each component the difference of two draws scaled from
// diameter (mm). The shared generator is seeded from the time of day first; the draws carry
// over from hole to hole. A hole without a complex node of the first net, or whose first
// entry is no complex node of the scene, has no frame and keeps its shift. The progress is
// shown and the model marked changed. Returns the number of holes given a new shift.
int generateHoleShifts(nyNetScene& scene, nyHoleShiftMode mode, double diameter);
