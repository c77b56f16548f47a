#pragma once
// The program's windows carry the edition's logo as their icon.
class wxTopLevelWindow;

// Nothing when the edition has no logo.
void SetEditionIcon(wxTopLevelWindow* window);
