#include "app/drivemonitor.h"

#include <algorithm>

#include "app/appevents.h"
#include "app/debuglog.h"
#include "platform/volumes.h"

DriveMonitor* gDriveMonitor = nullptr;

DriveMonitor::DriveMonitor(wxEvtHandler* target, int delayMs) : m_timer(this), m_target(target), m_delayMs(delayMs)
{
    Scan(false);
    Bind(wxEVT_TIMER, &DriveMonitor::OnTimer, this);
}

DriveMonitor::~DriveMonitor()
{
    m_timer.Stop();
}

void DriveMonitor::Start(bool notify)
{
    m_notify = notify;
    m_timer.StartOnce(m_delayMs);
}

void DriveMonitor::OnTimer(wxTimerEvent&)
{
    Scan(m_notify);
}

void DriveMonitor::Scan(bool notify)
{
    ++m_scans;
    std::vector<wxString> current;
    wxString fresh;
    for (const wxString& root : platform::GetVolumeSource()->RemovableMounts())
    {
        // An empty volume is left out, so that it is reported once something is on it.
        if (root.empty() || !platform::MountHasContent(root))
            continue;
        current.push_back(root);
        if (std::find(m_known.begin(), m_known.end(), root) == m_known.end())
        {
            if (!fresh.empty())
                fresh += "\n";
            fresh += root;
        }
    }
    if (notify && !fresh.empty() && m_target)
    {
        DLOG("DriveMonitor: new volumes %s", fresh);
        wxCommandEvent event(EVT_NEW_DRIVES, 0);
        event.SetString(fresh);
        wxPostEvent(m_target, event);
    }
    m_known = std::move(current);
}
