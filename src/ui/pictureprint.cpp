#include "ui/pictureprint.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/evtloop.h>
#include <wx/print.h>
#include <wx/timer.h>

#include "app/app.h"
#include "app/fileutils.h"
#include "app/threads.h"
#include "ui/picturethread.h"

namespace {

PrintRunner gRunner;

bool RunOnPrinter(wxWindow* parent, wxPrintout& printout)
{
    wxPrintDialogData data;
    if (wxGetApp().m_pageSetup)
        data.SetPrintData(wxGetApp().m_pageSetup->GetPrintData());
    wxPrinter printer(&data);
    const bool ok = printer.Print(parent, &printout, true);
    if (ok && wxGetApp().m_pageSetup)
        wxGetApp().m_pageSetup->SetPrintData(printer.GetPrintDialogData().GetPrintData());
    return ok;
}

// A page shows no more than this many pixels a side (a large sheet at a fine resolution).
constexpr int kPrintBox = 6000;

// The picture reduced to what a page shows, decoded on a thread of its own while the window
// answers as it does under a dialog; false when it was refused or the decode was stopped.
bool DecodeForPrinting(const wxString& path, wxImage& image)
{
    wxGUIEventLoop loop;
    bool finished = false;
    PictureDecodeCancel cancel =
        DecodePictureInBackground(path, wxSize(kPrintBox, kPrintBox), [&](const wxImage& decoded) {
            image = decoded;
            finished = true;
            loop.ScheduleExit();
        });
    if (!cancel)
        return false;
    // A stop of the program's threads ends the decode without a result.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (finished || ThreadManager::Get().IsRunning("PictureDecode"))
            return;
        wxTheApp->ProcessPendingEvents(); // a result handed over as the thread ended
        if (!finished)
            loop.ScheduleExit();
    });
    watch.Start(100);
    if (!finished)
        loop.Run();
    watch.Stop();
    CancelPictureDecode(cancel); // nothing reaches this frame once it is gone
    return finished && image.IsOk();
}

} // namespace

PicturePrintout::PicturePrintout(const wxImage& image, const wxString& title) : wxPrintout(title), m_image(image) {}

void PicturePrintout::GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo)
{
    *minPage = *maxPage = *selFrom = *selTo = 1;
}

wxRect PicturePrintout::PlaceOnPage(const wxSize& picture, const wxSize& page)
{
    if (picture.x <= 0 || picture.y <= 0 || page.x <= 0 || page.y <= 0)
        return wxRect();
    const int marginX = page.x / 20, marginY = page.y / 20;
    const double room = std::min(double(page.x - 2 * marginX) / picture.x, double(page.y - 2 * marginY) / picture.y);
    const int w = std::max(1, int(picture.x * room)), h = std::max(1, int(picture.y * room));
    return wxRect((page.x - w) / 2, (page.y - h) / 2, w, h);
}

bool PicturePrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (page != 1 || !dc || !m_image.IsOk())
        return false;
    // The page size in the DC's own pixels: a PDF surface's DC reports no size of its own.
    int pw = 0, ph = 0;
    GetPageSizePixels(&pw, &ph);
    const wxRect place = PlaceOnPage(m_image.GetSize(), wxSize(pw, ph));
    if (place.IsEmpty())
        return false;
    const double scale = double(place.width) / m_image.GetWidth();
    dc->SetUserScale(scale, scale);
    dc->DrawBitmap(wxBitmap(m_image), wxRound(place.x / scale), wxRound(place.y / scale));
    dc->SetUserScale(1, 1);
    return true;
}

bool PrintPicture(wxWindow* parent, const wxString& path)
{
    // Files and stored attachments ("dbfs:" locations) alike; an unreadable one is answered by
    // the result.
    if (path.empty() || !LocationExists(path))
        return false;
    wxImage image;
    if (!DecodeForPrinting(path, image))
        return false;
    PicturePrintout printout(image, GetFileNameOfPath(path));
    return gRunner ? gRunner(parent, printout) : RunOnPrinter(parent, printout);
}

PrintRunner SetPrintRunner(PrintRunner runner)
{
    PrintRunner old = std::move(gRunner);
    gRunner = std::move(runner);
    return old;
}
