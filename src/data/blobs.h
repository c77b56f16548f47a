#pragma once
// Stored files (attachments, inline parts, pictures) are blobs in table rows. These helpers read
// them on the calling thread's connection. Table and column names are internal constants of
// the caller; anything that is not a plain identifier is refused, and ids are bound.
#include <memory>

#include <wx/image.h>
#include <wx/string.h>

// Whether the row with that id exists (and the column is there); false when not open.
bool RowExists(const wxString& table, const wxString& column, int id);

// A copy of the blob in a block from malloc (the caller frees it), its size through length when
// given; null for a missing row, a NULL or empty blob, or a closed database.
void* LoadBlob(const wxString& table, const wxString& column, int id, int* length);

// The picture the bytes hold (a picture file of at most kMaxStoredPicturePixels, decoded by
// DecodePicture); null when they are none.
std::unique_ptr<wxImage> ImageFromBlob(const void* data, int length);

// The id of a "dbfs:attachments/<id>/<name>" location (a backslash may stand for the second
// "/"). Only digits are taken, without sign or blanks, and they must end at a separator or the
// end of the text; true with the id when they do and fit an int. A location without the prefix
// leaves id alone; one with it but without a valid number sets id to -1.
bool GetAttachmentIdFromPath(const wxString& path, int* id);

// One file-name component safe to put inside a folder of ours: the text after the last "/" or
// "\", without control characters, the invisible characters that reorder or hide text
// (IsHiddenFormatCharacter) or leading dots, blanks trimmed, cut to at most 200 UTF-8 bytes
// (the extension kept). The fallback when nothing is left.
wxString SafeFileNameComponent(const wxString& name, const wxString& fallback);
// The invisible characters a name can disguise itself with: the bidirectional marks,
// embeddings, overrides and isolates (an override shows "invoice<RLO>txt.desktop" as
// "invoicepotksed.txt"), zero-width space, line and paragraph separators, word joiner and
// the other invisible operators, and the byte-order mark. Zero-width (non-)joiners stay:
// scripts need them.
bool IsHiddenFormatCharacter(wxUniChar c);
// A name from outside (a mail, a drive) as it is shown: without control characters and
// hidden format characters; longer than maxLetters (0: any length) cut in the middle with
// "…", so that its end and extension still show.
wxString ShownFileName(const wxString& name, size_t maxLetters = 0);
