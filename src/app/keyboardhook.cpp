/*
 * Pairs each successful Block on the platform's Super key blocker with one Unblock: m_installed
 * records whether this object holds the block, so repeated calls change nothing and the destructor
 * can release unconditionally.
 */
#include "app/keyboardhook.h"

#include "app/debuglog.h"
#include "platform/keygrab.h"

KeyboardHook::KeyboardHook(bool enable)
{
    if (enable)
        Enable(true);
}

KeyboardHook::~KeyboardHook()
{
    Enable(false);
}

bool KeyboardHook::Enable(bool enable)
{
    if (enable)
    {
        if (m_installed)
            return true;
        m_installed = platform::GetSuperKeyBlocker()->Block();
        if (!m_installed)
            DLOG("KeyboardHook: the Super keys cannot be blocked (held by another program, or no X11)");
        return m_installed;
    }
    if (m_installed)
        platform::GetSuperKeyBlocker()->Unblock();
    m_installed = false;
    return true;
}
