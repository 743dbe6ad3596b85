// What screen readers are told a few of the window's widgets are, where the toolkit's own guess is wrong: the
// main window is a frame (the toolkit calls a plain top-level widget a filler) and a step's title is a heading.
#pragma once

class QLabel;
class QWidget;

namespace optiloom {

// Installs the roles' factory once; later calls do nothing.
void InstallAccessibleRoles();

// Marks the window so screen readers read it as an application's frame.
void MarkAsFrame(QWidget* window);
// Marks the label so screen readers read it as a heading (and list it among the window's headings).
void MarkAsHeading(QLabel* label);

} // namespace optiloom
