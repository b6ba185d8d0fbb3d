#pragma once

// Registers the program's compiled-in resources (such as the built-in fixture library
// ":/fixlib.dat"). They live in a static library, so they must be registered before first use;
// calling it again does no harm.
void nyInitResources();
