/*
 * Waits out the delay, has a worker connection fill the missing checksums, and emits the signal
 * only if some were stored and no stop was requested.
 */
#include "data/crcfill.h"

#include <memory>
#include <thread>

#include "app/signalbus.h"
#include "app/threads.h"
#include "data/db.h"

namespace {

// Also the key by which StartAttachmentCrcFill finds a fill still running.
constexpr const char* kThreadName = "AttachmentCrcThread";

class AttachmentCrcThread : public ManagedThread
{
public:
    explicit AttachmentCrcThread(std::chrono::milliseconds delay) : ManagedThread(kThreadName), m_delay(delay) {}

protected:
    ExitCode Entry() override
    {
        const auto until = std::chrono::steady_clock::now() + m_delay;
        // Short sleeps let a stop be noticed within about 20 ms; a zero delay sleeps not at all.
        while (!TestDestroy() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (TestDestroy())
            return nullptr;
        std::unique_ptr<DB> db = DB::OpenForThisThread();
        // OpenForThisThread returns an object even when gDB is unusable, so its state must be
        // tested too.
        if (!db || !db->IsUsable())
            return nullptr;
        const int stored = db->FillMissingAttachmentCrcs([this] { return TestDestroy(); });
        // Closes this connection before the signal's handlers can run.
        db.reset();
        if (stored > 0 && !TestDestroy())
            SignalBus::Get().Emit(SIGNAL_ATTACHMENT_CRCS_FILLED, -1, wxString());
        return nullptr;
    }

private:
    const std::chrono::milliseconds m_delay;
};

} // namespace

bool StartAttachmentCrcFill(std::chrono::milliseconds delay)
{
    if (!gDB || !gDB->IsUsable() || gDB->IsReadOnly() || ThreadManager::Get().IsRunning(kThreadName))
        return false;
    return (new AttachmentCrcThread(delay))->Start();
}
