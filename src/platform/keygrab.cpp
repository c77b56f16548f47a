#include "platform/keygrab.h"

#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace platform {

namespace {

// Every combination of the modifiers except Alt: Super alone, with Shift, Ctrl, the lock keys
// or the other Super key is swallowed, while Alt+Super still reaches the focused window.
std::vector<unsigned> ModifierSetsWithoutAlt()
{
    const unsigned bits[] = {ShiftMask, LockMask, ControlMask, Mod2Mask, Mod3Mask, Mod4Mask, Mod5Mask};
    std::vector<unsigned> sets;
    for (unsigned combo = 0; combo < (1u << 7); ++combo)
    {
        unsigned mask = 0;
        for (unsigned i = 0; i < 7; ++i)
            if (combo & (1u << i))
                mask |= bits[i];
        sets.push_back(mask);
    }
    return sets;
}

class X11SuperKeyBlocker : public SuperKeyBlocker
{
public:
    bool Block() override
    {
        if (m_blocked)
            return true;
        GdkDisplay* gdisplay = gdk_display_get_default();
        if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay))
            return false;
        Display* d = GDK_DISPLAY_XDISPLAY(gdisplay);
        m_keys.clear();
        for (KeySym sym : {XK_Super_L, XK_Super_R})
            if (KeyCode code = XKeysymToKeycode(d, sym))
                m_keys.push_back(code);
        if (m_keys.empty())
            return false;
        // Another client's grab answers BadAccess; without the trap GDK would end the program.
        gdk_x11_display_error_trap_push(gdisplay);
        Grab(d, true);
        XSync(d, False);
        if (gdk_x11_display_error_trap_pop(gdisplay) != 0)
        {
            gdk_x11_display_error_trap_push(gdisplay);
            Grab(d, false);
            XSync(d, False);
            gdk_x11_display_error_trap_pop_ignored(gdisplay);
            return false;
        }
        if (!m_filterAdded)
        {
            gdk_window_add_filter(gdk_get_default_root_window(), &X11SuperKeyBlocker::Filter, this);
            m_filterAdded = true;
        }
        m_blocked = true;
        return true;
    }

    void Unblock() override
    {
        if (!m_blocked)
            return;
        GdkDisplay* gdisplay = gdk_display_get_default();
        if (gdisplay && GDK_IS_X11_DISPLAY(gdisplay))
        {
            gdk_x11_display_error_trap_push(gdisplay);
            Grab(GDK_DISPLAY_XDISPLAY(gdisplay), false);
            XSync(GDK_DISPLAY_XDISPLAY(gdisplay), False);
            gdk_x11_display_error_trap_pop_ignored(gdisplay);
        }
        m_blocked = false;
    }

private:
    void Grab(Display* d, bool grab)
    {
        const Window root = DefaultRootWindow(d);
        for (KeyCode code : m_keys)
            for (unsigned mask : ModifierSetsWithoutAlt())
            {
                // owner_events False: the keys go to the root window, never to our own windows.
                if (grab)
                    XGrabKey(d, code, mask, root, False, GrabModeAsync, GrabModeAsync);
                else
                    XUngrabKey(d, code, mask, root);
            }
    }

    // The grabbed presses arrive at the root window; they are dropped there unseen.
    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent*, gpointer self)
    {
        auto* blocker = static_cast<X11SuperKeyBlocker*>(self);
        const XEvent* e = static_cast<const XEvent*>(xevent);
        if (!blocker->m_blocked || (e->type != KeyPress && e->type != KeyRelease))
            return GDK_FILTER_CONTINUE;
        for (KeyCode code : blocker->m_keys)
            if (e->xkey.keycode == code)
                return GDK_FILTER_REMOVE;
        return GDK_FILTER_CONTINUE;
    }

    std::vector<KeyCode> m_keys;
    bool m_blocked = false;
    bool m_filterAdded = false;
};

std::shared_ptr<SuperKeyBlocker> gInstalled;

} // namespace

std::shared_ptr<SuperKeyBlocker> GetSuperKeyBlocker()
{
    if (gInstalled)
        return gInstalled;
    // One for the program's life: the root window's filter points at it.
    static std::shared_ptr<SuperKeyBlocker> x11(new X11SuperKeyBlocker, [](SuperKeyBlocker*) {});
    return x11;
}

std::shared_ptr<SuperKeyBlocker> SetSuperKeyBlocker(std::shared_ptr<SuperKeyBlocker> blocker)
{
    std::shared_ptr<SuperKeyBlocker> old = std::move(gInstalled);
    gInstalled = std::move(blocker);
    return old;
}

} // namespace platform
