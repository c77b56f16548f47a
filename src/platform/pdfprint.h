#pragma once
// Runs a printout into a PDF file (A4 portrait, 72 points per inch) without a printer or a
// dialog: the desktop's print dialog cannot be driven headless, so tests print through this.
#include <wx/string.h>

class wxPrintout;

namespace platform {

// Every page the printout has, one PDF page each. False when the file cannot be written or the
// printout refuses to begin.
bool PrintToPdf(wxPrintout& printout, const wxString& path);

} // namespace platform
