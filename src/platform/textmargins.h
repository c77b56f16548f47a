#pragma once
// Room between a multi-line text control's border and its text. The toolkit's own margins
// reach only single-line fields on GTK; a multi-line control's text view takes them here.
class wxWindow;

namespace platform {

// horizontal on the left and the right, vertical above and below, in pixels. False when the
// control holds no text view (a single-line field: the toolkit's SetMargins serves it). GUI thread.
bool SetMultiLineTextMargins(wxWindow* textCtrl, int horizontal, int vertical);

} // namespace platform
