/*
 * Runs the import dialog for one volume and turns its result into a jump to the media screen. The
 * dialog's category mask and folders go through ViewAfterImport, which picks a single topic, and
 * the main window is asked to show it only after the dialog and its cover are gone.
 */
#include "shell/driveimport.h"

#include "app/app.h"
#include "app/fileutils.h"
#include "app/texts.h"
#include "media/fileimport.h"
#include "media/mediascreen.h"
#include "shell/mainframe.h"
#include "ui/screenblur.h"

ImportedView ViewAfterImport(int mask, const wxString& pictureFolder, const wxString& musicFolder,
                             const wxString& movieFolder)
{
    // Expanded before the tests, so the all-categories bit alone leads to pictures.
    if (mask & IMPORT_ALL)
        mask |= IMPORT_PICTURES | IMPORT_MUSIC | IMPORT_MOVIES | IMPORT_OTHER;
    if (mask & IMPORT_PICTURES)
        return {MEDIA_TOPIC_PICTURES, pictureFolder};
    if (mask & IMPORT_MUSIC)
        return {MEDIA_TOPIC_MUSIC, musicFolder};
    if (mask & IMPORT_MOVIES)
        return {MEDIA_TOPIC_MOVIES, movieFolder};
    // Reached when only other files or nothing was imported.
    return {};
}

wxString ImportCaption(const wxString& mountPath)
{
    // A copy, because the separator is stripped in place: "/media/STICK/" gives a caption ending
    // in "STICK".
    wxString folder = mountPath;
    StripTrailingSeparator(folder);
    return TextOf("FILE_IMPORT_CAPTION") + " " + GetFileNameOfPath(folder);
}

void OfferDriveImport(const wxString& mountPath)
{
    // Outlives the dialog's block; a cancelled dialog leaves topic 0, and nothing is shown.
    ImportedView view;
    {
        ScreenBlurScope scope;
        // The dialog goes before its cover.
        FileImportDialog dialog(scope.GetParent(), ImportCaption(mountPath), mountPath);
        if (dialog.ShowModal() == wxID_OK)
            view = ViewAfterImport(dialog.GetCategoryMask(), dialog.GetPictureFolder(), dialog.GetMusicFolder(),
                                   dialog.GetMovieFolder());
    }
    if (view.mediaTopic != 0 && wxGetApp().m_mainFrame)
        wxGetApp().m_mainFrame->ShowMediaTopic(view.mediaTopic, view.folder);
}
