// The fixed-width font setting, as a pane follows it.
#pragma once

class QWidget;

// While the program's fixed-width setting is on, the pane shows in the desktop's fixed-width
// font at the size of its own font; when it goes off, the pane has its own font again.
void FollowFixedFontSetting(QWidget& pane);
