#pragma once
// What the e-mail view decides without windows: the HTML page it sets for a mail (locked down
// and with its inline parts and pictures pointed at the database), which navigations of that
// page may happen, the body text size of a zoom step and which attachments get a page.
// Mail HTML is hostile: nothing here lets a page load from or go to the network by itself.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "app/filekinds.h"
#include "app/textconv.h" // EscapeHtmlText
#include "data/mailqueries.h" // MailRelatedItem

// The policy every page of the view starts with: no scripts, frames, fonts or remote
// pictures; pictures only from the program's own "dbfs:" locations, inline styles only.
extern const char* const kMailContentPolicy;

// A picture attachment ("attachments" row); the inline parts are MailRelatedItem.
struct MailPicture
{
    int id = -1;
    wxString fileName;
};

// "dbfs:<table>/<id>/<name>" with the name percent-encoded (UTF-8; letters, digits and "-._~"
// stay), for use inside HTML.
wxString EncodedDbfsLocation(const char* table, int id, const wxString& fileName);

// Puts the content-policy meta element first in the page (after a leading doctype), so that it
// holds before anything of the page is parsed.
wxString WithContentPolicy(const wxString& html);

// Replaces every picture the page carries in itself as a "data:image/..." location (in an
// attribute or a style: after a quote, "(" or "=") by the location keep gives for its bytes, so
// that it reaches the page's engine only through the program's decoder like the mail's other
// pictures. Base64 and percent-encoded data are read; other "data:" locations stay (the content
// policy refuses them as pictures).
wxString TakeOutDataPictures(const wxString& html, const std::function<wxString(std::string bytes)>& keep);
// The same over a page in UTF-8, as the database holds it: a page of megabytes of pictures is
// never converted whole.
std::string TakeOutDataPictures(std::string_view html, const std::function<wxString(std::string bytes)>& keep);

// Replaces every whole "cid:<content id>" reference of each item by its database location.
// A reference that only begins with the id ("cid:ab" for the id "a") and an empty id are left.
wxString RewriteContentIds(const wxString& html, const std::vector<MailRelatedItem>& items);

// The page the view sets for a mail: its HTML with the inline parts rewritten, or the plain
// text turned into HTML when it has none; the pictures, each under imageLabel and its escaped
// name, replace every "</body>" (also "</BODY>"); a page without one of these two gets none.
// The content policy comes first.
wxString PrepareMailHtml(const wxString& html, const wxString& plainText, const std::vector<MailRelatedItem>& items,
                         const std::vector<MailPicture>& pictures, const wxString& imageLabel);

// What happens with a navigation of a mail's page.
enum class MailNavigation
{
    Allow,   // the page itself (pages are set, never loaded)
    Veto,    // refused, nothing else happens
    OpenUrl, // refused; the target is offered to the Internet screen
    Mailto,  // refused; the target is offered to the composer
};
struct MailNavigationDecision
{
    MailNavigation action = MailNavigation::Veto;
    wxString target; // as written in the page
};
// Schemes are compared lower-cased. Only a user's click (userClick) may lead to a question or
// anything opening; everything else the page asks for is refused.
MailNavigationDecision DecideMailNavigation(const wxString& url, bool userClick);

// The body text's point size at a zoom percentage: 12 points at 100 %, fractions dropped.
int ZoomFontSize(int percent);

// Which page an attachment of a kind gets in the view.
enum class AttachmentPage
{
    Picture,
    Text,
    Html,
    Other, // listed on the last page with Open and Save
};
AttachmentPage PageOfKind(FileKind kind);

// Whether a row of the other attachments gets an Open button: only with the flag 0x80, only
// when the desktop has a program for the type, and never for a program.
bool OffersOpenButton(int viewFlags, const wxString& fileName, bool hasOpenCommand);
