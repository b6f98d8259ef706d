// The hex face of a text pane that shows bytes: while the program's hex setting is on, a HexView
// covers the whole pane and the pane holds back its text (TextView::HoldText); the setting's
// toggle stands among the pane's items.
#pragma once

class HexView;
class TextView;

// The pane's hex view, owned by the pane; made on the first call, with the toggle when the
// setting has a label.
HexView& HexFaceOf(TextView& pane);
