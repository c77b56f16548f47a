// CRC-32 values and the system sound's mapping onto the desktop's event sounds.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/checksum.h"
#include "app/systemsound.h"
#include "platform/sound.h"

TEST(Crc32, KnownValues)
{
    struct Case
    {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string("\0\0\0\0", 4), 0x2144DF1Cu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCrc32(c.data.data(), c.data.size(), 0), c.crc) << c.data;
}

TEST(Crc32, ChainedPiecesEqualTheWhole)
{
    std::vector<unsigned char> data(100003);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7919 >> 3);
    const uint32_t whole = UpdateCrc32(data.data(), data.size(), 0);
    for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(4097), data.size() - 1, data.size()})
    {
        uint32_t crc = UpdateCrc32(data.data(), split, 0);
        crc = UpdateCrc32(data.data() + split, data.size() - split, crc);
        EXPECT_EQ(crc, whole) << "split at " << split;
    }
}

TEST(Crc32, NullPointerAndZeroBytes)
{
    const char byte = 'x';
    EXPECT_EQ(UpdateCrc32(nullptr, 10, 0x12345678u), 0u);
    EXPECT_EQ(UpdateCrc32(&byte, 0, 0x12345678u), 0x12345678u);
}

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
    EXPECT_NE(&platform::GetSoundPlayer(), static_cast<platform::SoundPlayer*>(&fake));
    EXPECT_EQ(&platform::GetSoundPlayer(), &platform::GetSoundPlayer()) << "one player for the whole program";
    // Without a sound card libcanberra refuses at once; with one the sound plays in the
    // background. Either way the call comes back, and a repeat gives the same answer.
    const bool first = PlaySystemSound("MailBeep");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PlaySystemSound("MailBeep"), first) << i;
    EXPECT_TRUE(fake.played.empty()) << "the fake is out of use";
}
