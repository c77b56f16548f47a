// Newly connected volumes through a fake volume source: a stick present at start is never
// offered, a new one with content is offered once through the import dialog, an empty one
// only once something is on it, and several notices within a second make one scan.
#include <gtest/gtest.h>

#include <map>

#include <wx/timer.h>

#include "app/appevents.h"
#include "app/drivemonitor.h"
#include "media/fileimport.h"
#include "platform/volumes.h"
#include "support/runningapp.h"

namespace {

class FakeVolumes : public platform::VolumeSource
{
public:
    std::vector<wxString> RemovableMounts() override { return mounts; }
    int Watch(std::function<void()> onChange) override
    {
        watchers[++next] = std::move(onChange);
        return next;
    }
    void Unwatch(int watch) override { watchers.erase(watch); }
    // A volume came or went, as the desktop would announce it.
    void Announce()
    {
        for (auto& [id, fn] : watchers)
            fn();
    }

    std::vector<wxString> mounts;
    std::map<int, std::function<void()>> watchers;
    int next = 0;
};

// Closes every import dialog that opens and notes which volume it offered.
class ImportWatcher : public wxEvtHandler
{
public:
    ImportWatcher() : m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(20);
    }
    void Poll()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<FileImportDialog*>(w); dialog && dialog->IsModal())
            {
                offered.push_back(dialog->GetMountPath());
                if (whileOpen)
                    whileOpen();
                dialog->EndModal(wxID_CANCEL);
            }
    }
    std::vector<wxString> offered;
    std::function<void()> whileOpen;

private:
    wxTimer m_timer;
};

wxString StickWithFile(testutil::TempDir& tmp, const wxString& name)
{
    const wxString root = tmp.File(name);
    testutil::WriteFile(root + "/DCIM/p.jpg", "x");
    return root;
}

} // namespace

TEST(Drives, NewVolumesAreOfferedOnceAndOnlyWithContent)
{
    auto volumes = std::make_shared<FakeVolumes>();
    auto old = platform::SetVolumeSource(volumes);
    testutil::TempDir tmp;
    const wxString present = StickWithFile(tmp, "present");
    volumes->mounts = {present};
    {
        testutil::RunningApp app("");
        ASSERT_TRUE(app.started);
        ASSERT_NE(gDriveMonitor, nullptr);
        EXPECT_EQ(gDriveMonitor->GetKnown(), (std::vector<wxString>{present})) << "known from the start";
        ASSERT_FALSE(volumes->watchers.empty()) << "the main window listens for volumes";
        ImportWatcher watcher;

        // Some other volume notice: the stick that was there at start is not offered.
        int scans = gDriveMonitor->GetScanCount();
        volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return gDriveMonitor->GetScanCount() > scans; }));
        testutil::RunEventsUntil([] { return false; }, 100);
        EXPECT_TRUE(watcher.offered.empty());

        // A stick with only a hidden folder arrives; a burst of notices makes one scan.
        const wxString card = tmp.File("card");
        testutil::WriteFile(card + "/.hidden/x", "x");
        volumes->mounts = {present, card};
        scans = gDriveMonitor->GetScanCount();
        for (int i = 0; i < 3; ++i)
            volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return !watcher.offered.empty(); }));
        EXPECT_EQ(watcher.offered, (std::vector<wxString>{card}));
        EXPECT_EQ(gDriveMonitor->GetScanCount(), scans + 1);

        // Offered once: the next notice finds it known.
        scans = gDriveMonitor->GetScanCount();
        volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return gDriveMonitor->GetScanCount() > scans; }));
        testutil::RunEventsUntil([] { return false; }, 100);
        EXPECT_EQ(watcher.offered.size(), 1u);

        // An empty stick is not offered and not remembered, so it is once it holds a file.
        const wxString blank = tmp.File("blank");
        wxFileName::Mkdir(blank);
        volumes->mounts = {present, card, blank};
        scans = gDriveMonitor->GetScanCount();
        volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return gDriveMonitor->GetScanCount() > scans; }));
        testutil::RunEventsUntil([] { return false; }, 100);
        EXPECT_EQ(watcher.offered.size(), 1u);
        testutil::WriteFile(blank + "/song.mp3", "x");
        volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return watcher.offered.size() == 2; }));
        EXPECT_EQ(watcher.offered.back(), blank);

        // Taken out and put in again: offered again.
        volumes->mounts = {present, blank};
        scans = gDriveMonitor->GetScanCount();
        volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return gDriveMonitor->GetScanCount() > scans; }));
        volumes->mounts = {present, blank, card};
        volumes->Announce();
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return watcher.offered.size() == 3; }));
        EXPECT_EQ(watcher.offered.back(), card);
    }
    platform::SetVolumeSource(old);
}

TEST(Drives, OneVolumePerNoticeAndNoneWhileTheDialogIsOpen)
{
    auto old = platform::SetVolumeSource(std::make_shared<FakeVolumes>());
    testutil::TempDir tmp;
    {
        testutil::RunningApp app("");
        ASSERT_TRUE(app.started);
        ImportWatcher watcher;
        const wxString e = StickWithFile(tmp, "e"), f = StickWithFile(tmp, "f");
        const wxString blank = tmp.File("blank");
        wxFileName::Mkdir(blank);
        // A second notice arriving while the dialog runs its own loop is ignored.
        watcher.whileOpen = [&] {
            wxCommandEvent again(EVT_NEW_DRIVES, 0);
            again.SetString(f);
            wxGetApp().ProcessEvent(again);
        };
        wxCommandEvent arrived(EVT_NEW_DRIVES, 0);
        arrived.SetString(blank + "\n" + tmp.File("gone") + "\n" + e + "\n" + f);
        wxGetApp().ProcessEvent(arrived);
        EXPECT_EQ(watcher.offered, (std::vector<wxString>{e})) << "the first with content, and only it";

        // Once the dialog has gone, the next notice is offered.
        watcher.whileOpen = nullptr;
        wxCommandEvent later(EVT_NEW_DRIVES, 0);
        later.SetString(f);
        wxGetApp().ProcessEvent(later);
        EXPECT_EQ(watcher.offered.back(), f);
    }
    platform::SetVolumeSource(old);
}
