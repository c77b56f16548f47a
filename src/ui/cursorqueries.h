#pragma once
// The toolkit asks for a cursor at every crossing and every motion of the pointer: the window
// under it first, then each of its parents in turn, converting the position into each parent's
// coordinates with a round trip to the X server per parent. The program's own windows never
// set a cursor of their own choosing through that question, so they answer it at once with the
// cursor they have: one round trip per event instead of one per window level, also at the
// pointer's entry into the main window before its first paint.

// From now on plain windows (panels, frames and the program's bitmap buttons) answer the
// cursor question themselves. Other windows (text views, web views, splitters, HTML windows)
// keep the toolkit's way, since some of them pick a cursor by position. Installed once.
void AnswerCursorQueriesInPlainWindows();
