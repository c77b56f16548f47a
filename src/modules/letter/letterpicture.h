#pragma once
// A picture inside a letter. Letters come from anywhere, and the rich-text control would decode
// a picture's bytes with the toolkit's loaders on the GUI thread at every layout, without a
// limit (a GIF read whole, every frame). Here the bytes stay as the file had them, so that a Save
// writes them back unchanged, while what is drawn is the program's checked decode of them, made
// on the picture thread: nothing until it is done, the "cannot show" picture when refused.
#include <memory>

#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextxml.h>

struct LetterPictureShown;

class LetterPicture : public wxRichTextImage
{
    wxDECLARE_DYNAMIC_CLASS(LetterPicture);

public:
    LetterPicture(wxRichTextObject* parent = nullptr) : wxRichTextImage(parent) {}
    LetterPicture(const LetterPicture& other) = default;

    // The letter files' picture elements are read as LetterPicture from then on.
    static void Register();

    wxRichTextObject* Clone() const override { return new LetterPicture(*this); }
    bool ImportFromXML(wxRichTextBuffer* buffer, wxXmlNode* node, wxRichTextXMLHandler* handler,
                       bool* recurse) override;
    bool LoadImageCache(wxDC& dc, wxRichTextDrawingContext& context, wxSize& retImageSize, bool resetCache = false,
                        const wxSize& parentSize = wxDefaultSize) override;
    bool LoadAndScaleImageCache(wxImage& image, const wxSize& sz, wxRichTextDrawingContext& context,
                                bool& changed) override;

    enum class Shown
    {
        Nothing, // not decoded yet
        Picture,
        Refused
    };
    Shown GetShown() const;

private:
    friend struct LetterPictureShown;
    void StartDecode();

    // Shared by the copies the control makes (undo, print): one decode for all of them.
    std::shared_ptr<LetterPictureShown> m_shown;
    // What the cached bitmap was drawn from, so that a finished decode replaces it.
    Shown m_cacheFrom = Shown::Nothing;
};

// Reads letters for the Letter screen. The toolkit's XML reader joins a text piece by piece into
// one string, copying it whole at each piece: a picture of a few megabytes, written as hex,
// took minutes on the window's thread. Here the pictures' bytes are taken out of the file first
// and read into their LetterPicture directly.
class LetterXmlHandler : public wxRichTextXMLHandler
{
public:
    // Puts this reader in place of the toolkit's own for rich-text XML.
    static void Install();

protected:
    bool DoLoadFile(wxRichTextBuffer* buffer, wxInputStream& stream) override;
};
