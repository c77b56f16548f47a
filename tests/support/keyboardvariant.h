#pragma once
// The start-up runs as the variant with the on-screen keyboard while this lives: the program's
// name is the one that variant is started by, and its ini file lies at kKeyboardVariantIni.
#include <string>

#include <wx/app.h>
#include <wx/string.h>

namespace testutil {

inline const char* const kKeyboardVariantIni = "data/celtrix/celtrix-reha.ini";

class KeyboardVariant
{
public:
    KeyboardVariant()
    {
        m_saved = wxTheApp->argc > 0 ? wxString(wxTheApp->argv[0]) : wxString();
        SetProgramName("/opt/lumora/celtrix-reha");
    }
    ~KeyboardVariant() { SetProgramName(m_saved); }
    KeyboardVariant(const KeyboardVariant&) = delete;
    KeyboardVariant& operator=(const KeyboardVariant&) = delete;

private:
    static void SetProgramName(const wxString& name)
    {
        const std::string n(name.utf8_str());
        const char* args[] = {n.c_str()};
        wxTheApp->argv.Init(1, const_cast<char**>(args));
        wxTheApp->argc = 1;
    }
    wxString m_saved;
};

} // namespace testutil
