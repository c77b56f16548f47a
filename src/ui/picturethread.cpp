#include "ui/picturethread.h"

#include <wx/app.h>

#include "app/fileutils.h"
#include "app/threads.h"
#include "data/db.h"
#include "platform/jpegdecode.h"

namespace {

class PictureDecodeThread : public ManagedThread
{
public:
    using Done = std::function<void(const wxImage& image)>;
    PictureDecodeThread(const wxString& path, wxSize box, PictureDecodeCancel cancelled, Done done)
        : ManagedThread("PictureDecode"), m_path(path.wc_str()), m_box(box), m_cancelled(std::move(cancelled)),
          m_done(std::move(done))
    {
    }

protected:
    ExitCode Entry() override
    {
        const auto stopped = [this] { return TestDestroy() || m_cancelled->load(); };
        // A stored attachment is read through this thread's own connection.
        std::unique_ptr<DB> db;
        if (m_path.StartsWith("dbfs:"))
            db = DB::OpenForThisThread();
        wxImage image;
        {
            platform::DecodeCancelScope cancel(stopped);
            LoadImageFromLocationForBox(m_path, image, m_box.x, m_box.y);
        }
        db.reset();
        if (stopped())
            return nullptr;
        // The picture crosses to the GUI thread as the only reference to its data: wx's
        // reference counts are not atomic.
        auto built = std::make_shared<wxImage>(image);
        image = wxImage();
        wxTheApp->CallAfter([built, cancelled = m_cancelled, done = std::move(m_done)] {
            if (!cancelled->load())
                done(*built);
        });
        return nullptr;
    }

private:
    const wxString m_path;
    const wxSize m_box;
    PictureDecodeCancel m_cancelled;
    Done m_done;
};

} // namespace

PictureDecodeCancel DecodePictureInBackground(const wxString& location, wxSize box,
                                              std::function<void(const wxImage& image)> done)
{
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto* thread = new PictureDecodeThread(location, box, cancelled, std::move(done));
    if (!thread->Start())
        return nullptr;
    return cancelled;
}
