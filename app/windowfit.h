// A window's first size, given in characters and lines of its font so that it scales with the
// font and the screen's dpi, and kept within its screen.
#pragma once

class QWidget;

// Resizes the window to that many average characters by that many lines, no larger than its
// parent's screen (its own without a parent) leaves room for, no smaller than its layout needs.
void FitToScreen(QWidget& window, int chars, int lines);
