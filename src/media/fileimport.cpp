#include "media/fileimport.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>


FileImportDialog::FileImportDialog(wxWindow* parent, const wxString& caption, const wxString& mountPath)
    : wxDialog(parent, wxID_ANY, caption), m_mountPath(mountPath)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, mountPath), 0, wxALL, 16);
    sizer->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    CentreOnParent();
}
