// System sounds by their alias names: the event each alias stands for, and the player they go to.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "app/systemsound.h"
#include "platform/sound.h"

namespace {

class FakePlayer : public platform::SoundPlayer
{
public:
    bool PlayEvent(const wxString& eventId) override
    {
        played.push_back(eventId);
        return accept;
    }
    std::vector<wxString> played;
    bool accept = true;
};

} // namespace

TEST(SystemSound, AliasesBecomeFreedesktopEvents)
{
    FakePlayer fake;
    platform::SetSoundPlayer(&fake);
    EXPECT_TRUE(PlaySystemSound("MailBeep"));
    EXPECT_TRUE(PlaySystemSound("mailbeep"));
    fake.accept = false;
    EXPECT_FALSE(PlaySystemSound("NoSuchAlias"));
    EXPECT_FALSE(PlaySystemSound(""));
    platform::SetSoundPlayer(nullptr);
    EXPECT_EQ(fake.played, (std::vector<wxString>{"message-new-email", "message-new-email", "bell", "bell"}));
}

TEST(SystemSound, NullRestoresTheRealPlayerWhichAnswersAlike)
{
    FakePlayer fake;
    platform::SetSoundPlayer(&fake);
    platform::SetSoundPlayer(nullptr);
    EXPECT_EQ(dynamic_cast<FakePlayer*>(&platform::GetSoundPlayer()), nullptr) << "the real player again";
    // Every thread plays through the same player (mail threads play the new-mail sound).
    platform::SoundPlayer* const onThisThread = &platform::GetSoundPlayer();
    EXPECT_EQ(std::async(std::launch::async, [] { return &platform::GetSoundPlayer(); }).get(), onThisThread)
        << "one player for the whole program";
    // Without a sound card libcanberra refuses at once; with one the sound plays in the
    // background. Either way the call comes back, and a repeat gives the same answer.
    const bool first = PlaySystemSound("MailBeep");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PlaySystemSound("MailBeep"), first) << i;
    EXPECT_TRUE(fake.played.empty()) << "the fake is out of use";
}
