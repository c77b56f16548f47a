// Delivery to the on-screen keyboard program with a scripted program and a fake clock: nothing
// is ever waited for, a missing program is tried a bounded number of times, and a second
// instance never starts while the first runs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/onscreenkeyboard.h"
#include "shell/keyboardlink.h"

namespace {

// Runs KeyboardLink against a scripted program and a hand-moved clock, so starting, waiting,
// retrying and giving up are checked without real delay. A test sends a command, then changes the
// script's flags or the rig's clock and calls Pump or Send again. What the script recorded shows
// what reached the program, while the link's own queries show what it still holds or has given up.
// Send answers true when nothing is left to do, either because the command was delivered or
// because none was needed.
class ScriptedKeyboard : public platform::KeyboardProgram
{
public:
    bool Launch(const wxRect& placement) override
    {
        // Recorded before the startable check, so failed starts leave a placement too.
        placements.push_back(placement);
        if (!startable)
            return false;
        running = true;
        ready = readyAtOnce;
        return true;
    }
    bool IsRunning() override { return running; }
    // Clearing running is enough to end the program in a test, even if ready stays set.
    bool IsReady() override { return running && ready; }
    bool Deliver(const wxString& command) override
    {
        // Counted before the refusal, so a refused command shows up in attempts but not in
        // delivered.
        ++attempts;
        if (!accepts)
            return false;
        delivered.push_back(command);
        return true;
    }

    bool startable = true, readyAtOnce = true, accepts = true;
    bool running = false, ready = false;
    int attempts = 0;
    std::vector<wxRect> placements;
    std::vector<wxString> delivered;
};

struct Rig
{
    std::shared_ptr<ScriptedKeyboard> program = std::make_shared<ScriptedKeyboard>();
    long long now = 1000;
    // Must stay below program and now, since members are initialised in declaration order. The
    // clock captures this rig, so adding to now moves the link's time at once, and a copied rig
    // would still read the first one's clock.
    KeyboardLink link{program, [this] { return now; }};
};

using Commands = std::vector<wxString>;

} // namespace

TEST(KeyboardLink, HideAndQuitBeforeAnyStartSendNothing)
{
    for (const char* command : {"hide", "quit"})
    {
        Rig rig;
        // True although nothing was delivered: with no program running there is nothing to hide or
        // end.
        EXPECT_TRUE(rig.link.Send(command)) << command;
        EXPECT_TRUE(rig.program->placements.empty()) << "nothing started for " << command;
        EXPECT_FALSE(rig.link.Started());
    }
}

TEST(KeyboardLink, FirstShowStartsTheProgramAtTheLastPlaceAskedFor)
{
    Rig rig;
    rig.program->readyAtOnce = false;
    EXPECT_FALSE(rig.link.Send("r=10 500 800 200")) << "waits for the program to come up";
    EXPECT_FALSE(rig.link.Send("show"));
    EXPECT_FALSE(rig.link.Send("show"));
    ASSERT_EQ(rig.program->placements.size(), 1u) << "one start while the first still comes up";
    EXPECT_EQ(rig.program->placements[0], wxRect(10, 500, 800, 200));
    EXPECT_TRUE(rig.link.Waiting());
    EXPECT_TRUE(rig.program->delivered.empty());

    // Must stay below kReadyTimeoutMs, or Pump would give up and drop the queue checked below.
    rig.now += 400;
    EXPECT_FALSE(rig.link.Pump()) << "not up yet";
    rig.program->ready = true;
    EXPECT_TRUE(rig.link.Pump());
    // Both "show" commands arrive: the queue does not merge duplicates.
    EXPECT_EQ(rig.program->delivered, (Commands{"r=10 500 800 200", "show", "show"})) << "in order";
    EXPECT_FALSE(rig.link.Waiting());

    EXPECT_TRUE(rig.link.Send("hide"));
    EXPECT_TRUE(rig.link.Send("quit"));
    EXPECT_EQ(rig.program->delivered.back(), "quit");
    EXPECT_EQ(rig.link.Launches(), 1);
}

TEST(KeyboardLink, MissingProgramIsTriedABoundedNumberOfTimesWithPauses)
{
    Rig rig;
    rig.program->startable = false;
    EXPECT_FALSE(rig.link.Send("show"));
    EXPECT_EQ(rig.link.Launches(), 1);
    EXPECT_FALSE(rig.link.Waiting()) << "an undeliverable command is dropped, not kept";

    // Every activation change sends "show" or "hide": within the pause nothing is started.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(rig.link.Send("show"));
    EXPECT_EQ(rig.link.Launches(), 1);

    // The pause grows after each failure; after the last try the keyboard counts as missing.
    rig.now += KeyboardLink::kFirstRetryMs;
    rig.link.Send("show");
    EXPECT_EQ(rig.link.Launches(), 2);
    rig.now += KeyboardLink::kFirstRetryMs;
    rig.link.Send("show");
    EXPECT_EQ(rig.link.Launches(), 2) << "the second pause is twice as long";
    rig.now += KeyboardLink::kFirstRetryMs;
    rig.link.Send("show");
    EXPECT_EQ(rig.link.Launches(), 3);
    EXPECT_TRUE(rig.link.Unavailable());
    rig.now += 1000 * 1000;
    EXPECT_FALSE(rig.link.Send("show"));
    // Still 3 after another million milliseconds, so time alone does not bring back an unavailable
    // keyboard.
    EXPECT_EQ(rig.link.Launches(), KeyboardLink::kMaxFailedStarts);
    EXPECT_TRUE(rig.link.Send("hide")) << "nothing runs, so nothing needs hiding";
}

TEST(KeyboardLink, AProgramThatNeverComesUpIsNotStartedTwice)
{
    Rig rig;
    rig.program->readyAtOnce = false;
    EXPECT_FALSE(rig.link.Send("show"));
    // Exactly the timeout, which already counts as elapsed.
    rig.now += KeyboardLink::kReadyTimeoutMs;
    EXPECT_FALSE(rig.link.Pump()) << "given up after the wait";
    EXPECT_FALSE(rig.link.Waiting());
    EXPECT_FALSE(rig.link.Send("show"));
    EXPECT_EQ(rig.link.Launches(), 1) << "it still runs: no second instance";

    // Once it has ended without ever coming up, that was a failed start; the next try
    // waits for the pause.
    rig.program->running = false;
    // The link's first call since the program ended, and it must not start a new one straight
    // away.
    EXPECT_FALSE(rig.link.Send("show"));
    EXPECT_EQ(rig.link.Launches(), 1);
    rig.now += KeyboardLink::kFirstRetryMs;
    rig.link.Send("show");
    EXPECT_EQ(rig.link.Launches(), 2);
}

TEST(KeyboardLink, RefusedCommandIsTriedTwiceThenDropped)
{
    Rig rig;
    EXPECT_TRUE(rig.link.Send("show"));
    rig.program->accepts = false;
    // The successful "show" already counted one attempt; from zero, the 2 below belongs to the
    // refused command alone.
    rig.program->attempts = 0;
    EXPECT_FALSE(rig.link.Send("r=0 0 300 200"));
    EXPECT_EQ(rig.program->attempts, 2);
    EXPECT_FALSE(rig.link.Waiting());
    EXPECT_EQ(rig.link.Launches(), 1) << "a running program is not started again";

    // A program that ended under us is started again for what waits.
    rig.program->accepts = true;
    rig.program->running = false;
    EXPECT_TRUE(rig.link.Send("show"));
    EXPECT_EQ(rig.link.Launches(), 2);
    // The place comes from the refused "r=" command: the link remembers it for the next start
    // although its delivery was dropped.
    EXPECT_EQ(rig.program->placements.back(), wxRect(0, 0, 300, 200));
}

TEST(KeyboardLink, PlacementCommandsParse)
{
    // A negative origin is valid, but a missing or non-numeric fourth value fails the whole
    // command.
    struct Case
    {
        const char* text;
        bool ok;
        wxRect rect;
    } cases[] = {
        {"r=1 2 3 4", true, wxRect(1, 2, 3, 4)},
        {"r=-5 0 800 250", true, wxRect(-5, 0, 800, 250)},
        {"r=1 2 3", false, {}},
        {"r=1 2 3 x", false, {}},
        {"show", false, {}},
    };
    for (const Case& c : cases)
    {
        wxRect r;
        EXPECT_EQ(platform::ParsePlacementCommand(c.text, r), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(r, c.rect) << c.text;
        }
    }
}
