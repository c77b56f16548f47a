#pragma once
// Names for a screen reader. On the desktop the program was written for, a field takes its name
// from the label just before it and a button from its text; GTK leaves a field without a label
// widget unnamed and reads a button by its face, even where the face is a sign.
#include <wx/string.h>

class wxWindow;

// The text a label shows, as a name: without mnemonics and without the colon at its end.
wxString AccessibleNameOfLabel(const wxString& labelText);

// Whether a button's text is only signs (a "+", "▶"), which says nothing read aloud.
bool IsSignOnly(const wxString& text);

// Names the field (and relates it to the label window, when one is given).
void NameField(wxWindow* field, const wxString& name, wxWindow* label = nullptr);

// Walks the windows under root: a field (text, combo box, choice, spin, picker, a check box
// without text) right after a label among its siblings takes the label's text as its name, and
// a button whose text is only signs (or none) takes its tooltip. Fields named before keep their
// name.
void NameFieldsAfterLabels(wxWindow* root);

// From now on every top-level window the program shows has its fields and sign buttons named
// so (NameFieldsAfterLabels) as it shows, and the toolkit's print preview its page field and
// zoom box, which have no label. Installed once.
void NameFieldsOfEveryWindowShown();
