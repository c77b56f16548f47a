#pragma once
// What most code wants of the application object, without its whole header: the program's
// name, lengths scaled to the screen and one setting. Each also works where no application
// object runs (unit tests, the benchmarks' tools): the name is empty, lengths stay as given and
// settings read as off, empty or 0.
#include <wx/gdicmn.h>
#include <wx/string.h>

class lumoraApp;

// The running application object, or null.
lumoraApp* RunningApp();

wxString ProgramDisplayName();
int ScaledLength(int v);
wxSize ScaledSize(const wxSize& size);
bool BoolSetting(int id);
