// A window's first size and place: given in characters and lines of its font, so that it scales
// with the font and the screen's dpi, and kept within its screen.
#pragma once

class QWidget;

// Resizes the window to that many average characters by that many lines, no larger than its
// screen leaves room for, no smaller than its layout needs, and centres it over its parent (over
// the screen without one) with its frame on the screen. The screen is its parent's, else its own.
void FitToScreen(QWidget& window, int chars, int lines);
