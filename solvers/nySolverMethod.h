#pragma once

// How a contact problem is solved; the values are stored in project settings.
enum nySolverMethod {
    nyASM = 0, // active set
    nyIPM = 1, // interior point
    nyGPM = 2, // gradient projection
    nyLM = 3   // Lemke-type pivoting
};
