#pragma once
// Keeping the Super keys from every program while Lumora runs, so that they open no desktop
// menu: a passive grab of both keys on the X root window. Tests put a fake in its place.
#include <memory>

namespace platform {

class SuperKeyBlocker
{
public:
    virtual ~SuperKeyBlocker() = default;
    // True when the keys are held by us afterwards; false when another program holds them
    // or there is no X11 display. A failed attempt leaves nothing grabbed.
    virtual bool Block() = 0;
    virtual void Unblock() = 0;
};

// The blocker in use: the installed one, else the X11 grab (GUI thread only).
std::shared_ptr<SuperKeyBlocker> GetSuperKeyBlocker();
// Installs a blocker (tests); null restores the X11 grab. Returns the previous one.
std::shared_ptr<SuperKeyBlocker> SetSuperKeyBlocker(std::shared_ptr<SuperKeyBlocker> blocker);

} // namespace platform
