#include "ui/pictureprint.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/print.h>

#include "app/app.h"
#include "app/fileutils.h"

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
    wxImage image;
    if (!LoadImageFromLocation(path, image))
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
