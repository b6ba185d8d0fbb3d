#pragma once

class nyNetScene;
class nyQuadraticProblemSet;

// Creation and deletion of the project model's quadratic-problem set, kept apart so that the
// project model needs only a declaration of the set.

// A new, empty set owned by scene.
nyQuadraticProblemSet* createQuadraticProblemSet(nyNetScene* scene);
// Deletes the set (null allowed).
void deleteQuadraticProblemSet(nyQuadraticProblemSet* set);
