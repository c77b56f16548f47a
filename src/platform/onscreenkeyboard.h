#pragma once
// The on-screen keyboard program the keyboard panel drives: Debian's onboard, started from an
// argument vector and told what to do over its D-Bus interface. Tests put a fake in its place.
#include <memory>

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace platform {

class KeyboardProgram
{
public:
    virtual ~KeyboardProgram() = default;
    // Starts the program without waiting for it, placed on the given screen rectangle (an
    // empty one leaves the place to the program); false when it cannot be started.
    virtual bool Launch(const wxRect& placement) = 0;
    // Whether the program started by Launch still runs.
    virtual bool IsRunning() = 0;
    // Whether it takes commands yet.
    virtual bool IsReady() = 0;
    // Delivers one command ("show", "hide", "quit", "r=x y w h", "ignorehide",
    // "showsettings"); false when it did not arrive.
    virtual bool Deliver(const wxString& command) = 0;
};

// The program in use: the installed one, else onboard (GUI thread).
std::shared_ptr<KeyboardProgram> GetKeyboardProgram();
// Installs a program (tests); null restores onboard. Returns the previous one.
std::shared_ptr<KeyboardProgram> SetKeyboardProgram(std::shared_ptr<KeyboardProgram> program);

// "r=x y w h" as a rectangle; false for any other text.
bool ParsePlacementCommand(const wxString& command, wxRect& placement);

} // namespace platform
