#pragma once

#include <memory>

class QDialog;
class QWidget;
class nyNetScene;

// The "Arrange by probability" dialog for the scene, parented to parent, for the main window to
// run modally; null while the program has no such dialog (the action then opens nothing).
std::unique_ptr<QDialog> createArrangeProbDialog(nyNetScene* scene, QWidget* parent);
