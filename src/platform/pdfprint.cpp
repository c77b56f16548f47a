/*
 * Plays the print framework's part for one printout: it calls the printout's hooks in their usual
 * order while the drawing goes through a wxDC laid over a cairo PDF surface. One pixel of the page
 * is one point, so the pixel size, the 72 PPI and the millimetres told to the printout agree.
 * Success needs every printed page and the finished surface to be good.
 */
#include "platform/pdfprint.h"

#include <cairo-pdf.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/prntbase.h>

namespace {

// A page that knows its size: printouts scale by the size of their DC, and a context made from
// a bare cairo context reports none.
class PageDCImpl : public wxGCDCImpl
{
public:
    PageDCImpl(wxDC* owner, wxGraphicsContext* context, int width, int height)
        : wxGCDCImpl(owner, context), m_width(width), m_height(height)
    {
    }
    void DoGetSize(int* width, int* height) const override
    {
        if (width)
            *width = m_width;
        if (height)
            *height = m_height;
    }

private:
    int m_width, m_height;
};

class PageDC : public wxDC
{
public:
    PageDC(wxGraphicsContext* context, int width, int height) : wxDC(new PageDCImpl(this, context, width, height)) {}
    // Lets go of the context before the cairo surface is finished.
    void ReleaseContext() { static_cast<wxGCDCImpl*>(GetImpl())->SetGraphicsContext(nullptr); }
};

} // namespace

namespace platform {

bool PrintToPdf(wxPrintout& printout, const wxString& path)
{
    const int width = 595, height = 842; // A4 in points
    cairo_surface_t* surface = cairo_pdf_surface_create(path.utf8_str(), width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    bool ok = false;
    {
        PageDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr), width, height);
        printout.SetDC(&dc);
        printout.SetPPIPrinter(72, 72);
        printout.SetPPIScreen(96, 96);
        printout.SetPageSizePixels(width, height);
        printout.SetPaperRectPixels(wxRect(0, 0, width, height));
        printout.SetPageSizeMM(210, 297);
        printout.OnPreparePrinting();
        int minPage = 1, maxPage = 1, from = 1, to = 1;
        // Asked only after OnPreparePrinting, where a printout usually works out its pages.
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        if (printout.OnBeginDocument(from, to))
        {
            ok = true;
            for (int page = from; page <= to && printout.HasPage(page); ++page)
            {
                // OnPrintPage stands left of the && so that it runs even after a failed page; one
                // failure still keeps ok false to the end.
                ok = printout.OnPrintPage(page) && ok;
                cairo_show_page(cr);
            }
            printout.OnEndDocument();
        }
        printout.OnEndPrinting();
        // The printout outlives dc, which ends with this block, so it must not keep the pointer.
        printout.SetDC(nullptr);
        dc.ReleaseContext();
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    // Finishing writes out the rest of the file, so a write error may show only now; the status
    // has to be read before the surface is destroyed.
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace platform
