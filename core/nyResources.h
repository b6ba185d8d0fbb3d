#pragma once

// Registers the resource files compiled into the library (the fixture glyph models, ...). The
// library is static, so its resources are registered only when called; every user of a ":/"
// path calls this first. Calling it again does nothing.
void nyInitResources();
