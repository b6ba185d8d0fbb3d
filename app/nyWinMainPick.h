#pragma once

class nyGlScene;

// The hover highlight of a pick index (a hole, 10000 + a stage position, -1 nothing): only the
// hovered hole or fixture is highlighted, and in a group mode hovering a selected member of the
// group highlights every selected member too. Runs on every mouse move over the view.
void highlightPick(nyGlScene& scene, int index);
