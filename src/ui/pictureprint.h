#pragma once
// Printing one picture on one page, scaled to fit and centred, without page header or footer:
// the picture is drawn, never pasted into a page of markup, so no file name can change what
// is printed.
#include <functional>

#include <wx/image.h>
#include <wx/prntbase.h>

class PicturePrintout : public wxPrintout
{
public:
    PicturePrintout(const wxImage& image, const wxString& title);
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override;
    // Where the picture goes on a page of the given size: within a margin of a twentieth of
    // each side, as large as fits, centred.
    static wxRect PlaceOnPage(const wxSize& picture, const wxSize& page);

private:
    wxImage m_image;
};

// Prints the picture file, decoded off the window's thread (the window answers meanwhile, as
// under a dialog) and reduced to what a page shows; false, printing nothing, when it is not a
// readable picture or the printing was cancelled or failed.
bool PrintPicture(wxWindow* parent, const wxString& path);

// What runs a printout: the desktop's print dialog and printer by default; tests print to a
// file instead. An empty function restores the default; returns the previous one.
using PrintRunner = std::function<bool(wxWindow* parent, wxPrintout& printout)>;
PrintRunner SetPrintRunner(PrintRunner runner);
