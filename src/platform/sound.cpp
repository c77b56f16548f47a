/*
 * Plays event sounds through libcanberra, whose functions are looked up and whose context is
 * created by the first PlayEvent, not at program start. One mutex covers loading, creation and
 * playing, so calls from several threads share one context. GetSoundPlayer prefers a player set
 * from outside.
 */
#include "platform/sound.h"

#include <atomic>
#include <canberra.h>
#include <mutex>

#include "platform/systemlibrary.h"

namespace platform {

namespace {

// libcanberra, loaded with the first sound.
class CanberraPlayer : public SoundPlayer
{
public:
    ~CanberraPlayer() override
    {
        if (m_context)
            m_destroy(m_context);
    }

    bool PlayEvent(const wxString& eventId) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_context)
        {
            if (!Load() || m_create(&m_context) != CA_SUCCESS)
            {
                // Null keeps the destructor from destroying a context that was never made, and
                // lets the next call try again.
                m_context = nullptr;
                return false;
            }
            m_changeProps(m_context, CA_PROP_APPLICATION_NAME, "Lumora", nullptr);
        }
        // ca_context_play hands the sound to the sound server or a thread of its own.
        return m_play(m_context, 0, CA_PROP_EVENT_ID, static_cast<const char*>(eventId.utf8_str()), nullptr) ==
               CA_SUCCESS;
    }

private:
    bool Load()
    {
        // m_play is looked up last, and only once the others were found, so a non-null value
        // stands for all four functions.
        if (m_play)
            return true;
        void* library = LoadSystemLibrary("libcanberra.so.0");
        const bool complete = FindFunction(library, "ca_context_create", m_create) &&
                              FindFunction(library, "ca_context_destroy", m_destroy) &&
                              FindFunction(library, "ca_context_change_props", m_changeProps) &&
                              FindFunction(library, "ca_context_play", m_play);
        if (!complete)
            m_play = nullptr;
        return complete;
    }

    std::mutex m_mutex;
    ca_context* m_context = nullptr;
    decltype(&ca_context_create) m_create = nullptr;
    decltype(&ca_context_destroy) m_destroy = nullptr;
    decltype(&ca_context_change_props) m_changeProps = nullptr;
    decltype(&ca_context_play) m_play = nullptr;
};

std::atomic<SoundPlayer*> gOverride{nullptr};

} // namespace

SoundPlayer& GetSoundPlayer()
{
    if (SoundPlayer* p = gOverride.load())
        return *p;
    static CanberraPlayer player;
    return player;
}

void SetSoundPlayer(SoundPlayer* player)
{
    // The swap does not wait for a PlayEvent under way, so a replaced player must outlive such
    // calls.
    gOverride.store(player);
}

} // namespace platform
