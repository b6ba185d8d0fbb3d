#pragma once

// Registers the program's compiled-in resources (the built-in fixture library ":/fixlib.dat",
// the fixture glyph models, the window's icons and cursors, ...). They live in a static library, so they must be registered
// before first use; calling it again does no harm.
void nyInitResources();
