// A real card through the desktop's volume monitor: an ext2 image with pictures, loop-mounted
// below /media, is offered once, imported, and shown on the Media screen; mounted again, every
// file on it is known. Needs root for the loop mount; the mounts stay inside this process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include <wx/timer.h>

#include "app/drivemonitor.h"
#include "app/notice.h"
#include "media/fileimport.h"
#include "media/mediapanel.h"
#include "support/importfakes.h"
#include "support/runningapp.h"
#include "support/testutil.h"

namespace {

// Answers every import dialog that opens: pictures, Continue.
class ImportAnswerer : public wxEvtHandler
{
public:
    // The timer also fires inside a dialog's own modal loop. That lets this object answer the
    // dialog while the code that opened it is still waiting for ShowModal to return.
    ImportAnswerer() : m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(20);
    }
    void Poll()
    {
        // Answering a dialog can run events, and a tick among them would enter Poll again for the
        // same dialog. The flag turns that call away, so a dialog is counted once.
        if (m_busy)
            return;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<FileImportDialog*>(w); dialog && dialog->IsModal())
            {
                m_busy = true;
                ++offered;
                testutil::ChooseKindsAndContinue(*dialog, IMPORT_PICTURES, true);
                m_busy = false;
                // Leaves the loop at once, because answering can close the dialog and change the
                // window list being walked.
                return;
            }
    }
    int offered = 0;

private:
    wxTimer m_timer;
    bool m_busy = false;
};

// Ties the mount to a scope, so an ASSERT that returns early still detaches the card. A failed
// mount is not reported by the constructor; callers have to ask Mounted().
class LoopMount
{
public:
    LoopMount(const std::string& image, const std::string& folder) : m_folder(folder)
    {
        m_mounted = system(("mount -o loop '" + image + "' '" + folder + "' 2>/dev/null").c_str()) == 0;
    }
    ~LoopMount() { Unmount(); }
    // The flag is cleared only when umount succeeds. A refused attempt is therefore repeated by
    // the destructor, and a call after success does nothing.
    void Unmount()
    {
        if (m_mounted && system(("umount '" + m_folder + "'").c_str()) == 0)
            m_mounted = false;
    }
    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

} // namespace

TEST(DriveImportMount, ACardIsOfferedOnceImportedShownAndKnownTheNextTime)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "loop mounts need root";
    // Has to come before the first mount, or that mount would be made in the namespace shared with
    // the rest of the system.
    if (!testutil::UsePrivateMounts())
        GTEST_SKIP() << "no mount namespace of our own can be made here";
    testutil::TempDir tmp;
    ASSERT_TRUE(testutil::WriteFile(tmp.File("card/DCIM/100/IMG_0001.JPG"), "first picture"));
    ASSERT_TRUE(testutil::WriteFile(tmp.File("card/DCIM/100/IMG_0002.JPG"), "second picture"));
    const std::string image(tmp.File("card.img").utf8_str());
    // The -d option fills the image from the card folder, so no mount is needed to put the
    // pictures in.
    if (system(("mke2fs -q -t ext2 -d '" + std::string(tmp.File("card").utf8_str()) + "' '" + image +
                "' 4M >/dev/null 2>&1")
                   .c_str()) != 0)
        GTEST_SKIP() << "mke2fs cannot make the card image here";
    // The process id keeps runs at the same time from using one mount point.
    const std::string folder = "/media/lumora-card-" + std::to_string(getpid());
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);

    {
        testutil::RunningApp app("");
        ASSERT_TRUE(app.started);
        ASSERT_NE(gDriveMonitor, nullptr);
        std::vector<wxString> notices;
        // Answers OK at once and keeps the message, so no box waits for a click and the summary
        // can be compared.
        SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
            notices.push_back(message);
            return static_cast<int>(wxOK);
        });
        testutil::ProgressLog progress;
        // Puts the earlier factory back on leaving. Being declared after progress it is destroyed
        // first, so the lambda is uninstalled while the log it refers to still exists.
        struct ProgressScope
        {
            ProgressViewFactory old;
            ~ProgressScope() { SetProgressViewFactory(old); }
        } progressScope{SetProgressViewFactory([&](const wxString&, const wxString&, int, wxWindow*, int) {
            return std::make_unique<testutil::FakeProgress>(progress);
        })};
        testutil::NameAnswers names;
        names.answers = {wxString("Card"), wxString("Card")};
        ImportAnswerer answerer;

        {
            LoopMount card(image, folder);
            if (!card.Mounted())
                GTEST_SKIP() << "loop mounts are not available here";
            ASSERT_TRUE(testutil::RunEventsUntil([&] { return !notices.empty(); }, 15000))
                << "the card was not offered";
            // The last two numbers change places between the mounts: 2, 0, 2 while both pictures
            // are new, and 2, 2, 0 once both are known.
            EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 0, 2));
            const wxString target = wxGetApp().m_picturesDir + "Card/";
            EXPECT_EQ(testutil::ReadFile(target + "IMG_0001.JPG"), "first picture");
            EXPECT_EQ(testutil::ReadFile(target + "IMG_0002.JPG"), "second picture");
            auto* media = dynamic_cast<mediaPanel*>(app.frame->GetCurrentPanel());
            ASSERT_NE(media, nullptr) << "the Media screen shows the import";
            EXPECT_EQ(media->GetTopic(), MEDIA_TOPIC_PICTURES);
            EXPECT_EQ(media->GetFolderOfTopic(MEDIA_TOPIC_PICTURES), target);

            // The monitor's later notices about the same card offer nothing more.
            testutil::RunEventsUntil([] { return false; }, 2500);
            EXPECT_EQ(answerer.offered, 1);
            // Unmounted by hand because the wait below needs the card gone while this scope is
            // still open.
            card.Unmount();
            ASSERT_FALSE(card.Mounted());
            const auto known = [&] {
                const std::vector<wxString> mounts = gDriveMonitor->GetKnown();
                return std::find(mounts.begin(), mounts.end(), wxString(folder)) != mounts.end();
            };
            // The monitor must drop the folder before the card returns to the same path, or it
            // would still count as known and not be offered.
            ASSERT_TRUE(testutil::RunEventsUntil([&] { return !known(); }, 10000))
                << "the card's removal was not noticed";
        }
        {
            LoopMount again(image, folder);
            ASSERT_TRUE(again.Mounted());
            ASSERT_TRUE(testutil::RunEventsUntil([&] { return notices.size() == 2; }, 15000))
                << "the card was not offered again";
            // The counter runs over both mounts, so 2 means one dialog for each.
            EXPECT_EQ(answerer.offered, 2);
            EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 2, 0));
        }
    }
    // Both mounts have ended with their scopes by now; rmdir fails on a folder that is still a
    // mount point.
    rmdir(folder.c_str());
}
