// Whether a display is reachable, checked before Qt starts: without one Qt would print a page of
// plugin warnings and abort, where the program prints one clear line.
#pragma once

// True when a platform Qt would try can be reached: the Wayland socket or the X11 server that
// the environment names; a platform chosen by hand (offscreen, vnc, ...) is left to Qt.
bool HasDisplay();
