#pragma once
// Offering a newly connected volume for import, and showing what was imported.
#include <wx/string.h>

// What the media screen shows after an import: pictures when any were imported (the
// all-categories bit counts as each), else music, else films; topic 0 shows nothing.
struct ImportedView
{
    int mediaTopic = 0;
    wxString folder;
};
ImportedView ViewAfterImport(int mask, const wxString& pictureFolder, const wxString& musicFolder,
                             const wxString& movieFolder);

// The dialog's caption: the words for an import and the volume's name (its folder's name).
wxString ImportCaption(const wxString& mountPath);

// Runs the import dialog for one volume over the main window (behind a cover when the
// settings ask for one) and then shows the imported media. Installed into the application
// object by the start-up.
void OfferDriveImport(const wxString& mountPath);
