/*
 * Runs picture decodes on worker threads and brings the outcome back to the GUI thread. The public
 * functions pack their input into a work closure; StartPictureDecode runs it on a thread of its
 * own, and the closure returns a second closure, which Entry queues for the GUI thread. Caller and
 * thread share one atomic flag, tested during the decode, after it and once more just before
 * delivery.
 */
#include "ui/picturethread.h"

#include <algorithm>
#include <cmath>

#include <wx/app.h>

#include "app/fileutils.h"
#include "app/picturedecode.h"
#include "app/stringoutput.h"
#include "app/threads.h"
#include "data/db.h"
#include "platform/jpegdecode.h"

namespace {

// Runs one decode on a thread of its own and hands what it made to the GUI thread, unless the
// decode was cancelled or the thread stopped meanwhile.
class PictureDecodeThread : public ManagedThread
{
public:
    // Runs on the thread; returns what the GUI thread is to run with the result.
    using Work = std::function<std::function<void()>()>;
    PictureDecodeThread(PictureDecodeCancel cancelled, Work work)
        : ManagedThread("PictureDecode"), m_cancelled(std::move(cancelled)), m_work(std::move(work))
    {
    }

protected:
    ExitCode Entry() override
    {
        // Two ways to stop count alike: the thread being told to end and the caller raising the
        // flag.
        const auto stopped = [this] { return TestDestroy() || m_cancelled->load(); };
        std::function<void()> deliver;
        {
            platform::DecodeCancelScope cancel(stopped);
            deliver = m_work();
        }
        // Lets go of the closure and its captures before the result is queued, so the thread holds
        // no share in them once the GUI thread may run it.
        m_work = nullptr;
        if (stopped())
            return nullptr;
        // The flag is captured by shared pointer because the thread object may be gone when this
        // runs. It is tested again since the caller may cancel between the queuing and the call.
        wxTheApp->CallAfter([cancelled = m_cancelled, deliver = std::move(deliver)] {
            if (!cancelled->load())
                deliver();
        });
        return nullptr;
    }

private:
    PictureDecodeCancel m_cancelled;
    Work m_work;
};

PictureDecodeCancel StartPictureDecode(PictureDecodeThread::Work work)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto* thread = new PictureDecodeThread(cancelled, std::move(work));
    // Null tells the caller that done will not be called.
    if (!thread->Start())
        return nullptr;
    return cancelled;
}

} // namespace

PictureDecodeCancel DecodePictureInBackground(const wxString& location, wxSize box,
                                              std::function<void(const wxImage& image)> done)
{
    // Rebuilding the string from its characters gives the thread a buffer of its own, shared with
    // no string of the caller.
    return StartPictureDecode([path = wxString(location.wc_str()), box, done = std::move(done)]() mutable {
        // A stored attachment is read through this thread's own connection.
        std::unique_ptr<DB> db;
        if (path.StartsWith("dbfs:"))
            db = DB::OpenForThisThread();
        wxImage image;
        LoadImageFromLocationForBox(path, image, box.x, box.y);
        db.reset();
        // The picture crosses to the GUI thread as the only reference to its data: wx's
        // reference counts are not atomic.
        auto built = std::make_shared<wxImage>(image);
        image = wxImage();
        return std::function<void()>([built, done = std::move(done)] { done(*built); });
    });
}

PictureDecodeCancel EncodePictureAsPngInBackground(std::string data, std::function<void(std::string png)> done)
{
    PictureBudget budget;
    budget.maxPixels = kMaxUnscaledPixels;
    budget.formats = kWebPictureFormats;
    // A maxShownPixels of 0 switches the scaling off.
    return EncodePictureAsPngInBackground(std::move(data), budget, 0, std::move(done));
}

PictureDecodeCancel EncodePictureAsPngInBackground(std::string data, const PictureBudget& budget,
                                                   long long maxShownPixels,
                                                   std::function<void(std::string png)> done)
{
    return StartPictureDecode([data = std::move(data), budget, maxShownPixels, done = std::move(done)]() mutable {
        wxImage image;
        auto png = std::make_shared<std::string>();
        // A refused picture skips this block, and done still gets its call, with an empty string.
        if (DecodePictureData(data.data(), data.size(), budget, image))
        {
            // Widened before multiplying: 50000 x 50000 would overflow an int.
            const long long pixels = static_cast<long long>(image.GetWidth()) * image.GetHeight();
            if (maxShownPixels > 0 && pixels > maxShownPixels)
            {
                // The limit is on the area, so each side shrinks by the square root: 4000 x 3000
                // under a limit of 3000000 gives 0.5, hence 2000 x 1500. A side that truncates to
                // 0 is raised to 1.
                const double scale = std::sqrt(static_cast<double>(maxShownPixels) / static_cast<double>(pixels));
                image.Rescale(std::max(1, static_cast<int>(image.GetWidth() * scale)),
                              std::max(1, static_cast<int>(image.GetHeight() * scale)), wxIMAGE_QUALITY_BILINEAR);
            }
            StringOutputStream out;
            if (image.SaveFile(out, wxBITMAP_TYPE_PNG))
                *png = out.Take();
        }
        image = wxImage();
        data.clear();
        return std::function<void()>([png, done = std::move(done)] { done(std::move(*png)); });
    });
}
