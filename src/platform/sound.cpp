#include "platform/sound.h"

#include <atomic>
#include <canberra.h>
#include <mutex>

namespace platform {

namespace {

class CanberraPlayer : public SoundPlayer
{
public:
    ~CanberraPlayer() override
    {
        if (m_context)
            ca_context_destroy(m_context);
    }

    bool PlayEvent(const wxString& eventId) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_context)
        {
            if (ca_context_create(&m_context) != CA_SUCCESS)
            {
                m_context = nullptr;
                return false;
            }
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Lumora", nullptr);
        }
        // ca_context_play hands the sound to the sound server or a thread of its own.
        return ca_context_play(m_context, 0, CA_PROP_EVENT_ID, static_cast<const char*>(eventId.utf8_str()),
                               nullptr) == CA_SUCCESS;
    }

private:
    std::mutex m_mutex;
    ca_context* m_context = nullptr;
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
    gOverride.store(player);
}

} // namespace platform
