#pragma once
// Finds removable volumes that are new: told that a volume came or went, it waits a second
// (a stick often mounts several partitions at once), lists the removable volumes with
// content, and posts the mount paths of those it did not know to its target as EVT_NEW_DRIVES.
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

class DriveMonitor : public wxEvtHandler
{
public:
    // Volumes present now are known from the start and never reported.
    explicit DriveMonitor(wxEvtHandler* target, int delayMs = 1000);
    ~DriveMonitor() override;

    // (Re)starts the one-shot wait; the scan after it posts what is new when notify is set.
    void Start(bool notify);
    void Scan(bool notify);
    const std::vector<wxString>& GetKnown() const { return m_known; }
    // How many scans have run (tests count them).
    int GetScanCount() const { return m_scans; }
    // Whether a scan is still to come.
    bool IsWaiting() const { return m_timer.IsRunning(); }

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer m_timer;
    wxEvtHandler* m_target;
    int m_delayMs;
    bool m_notify = false;
    std::vector<wxString> m_known;
    int m_scans = 0;
};

extern DriveMonitor* gDriveMonitor;
