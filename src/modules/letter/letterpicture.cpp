#include "modules/letter/letterpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <wx/mstream.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextxml.h>
#include <wx/weakref.h>
#include <wx/xml/xml.h>

#include "app/picturedecode.h"
#include "app/resources.h"
#include "app/stringoutput.h"
#include "app/textconv.h"
#include "ui/picturethread.h"

wxIMPLEMENT_DYNAMIC_CLASS(LetterPicture, wxRichTextImage);

namespace {

// Pictures in a letter are drawn at most about a page wide; JPEG and PNG are decoded reduced to
// this box, and what is drawn is at most kMaxStoredPicturePixels.
constexpr int kLetterPictureBox = 2048;

wxRichTextImageBlock BlockOfPng(const void* data, size_t length)
{
    wxRichTextImageBlock block;
    if (length == 0)
        return block;
    auto* copy = new unsigned char[length];
    memcpy(copy, data, length);
    block.SetData(copy);
    block.SetDataSize(length);
    block.SetImageType(wxBITMAP_TYPE_PNG);
    return block;
}

wxRichTextImageBlock BlockOfImage(const wxImage& image)
{
    StringOutputStream out;
    if (!image.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_PNG))
        return wxRichTextImageBlock();
    return BlockOfPng(out.Bytes().data(), out.Bytes().size());
}

// Exchanges the bytes of two blocks without copying them.
void SwapBlocks(wxRichTextImageBlock& a, wxRichTextImageBlock& b)
{
    unsigned char* data = a.GetData();
    const size_t size = a.GetDataSize();
    const wxBitmapType type = a.GetImageType();
    a.SetData(b.GetData());
    a.SetDataSize(b.GetDataSize());
    a.SetImageType(b.GetImageType());
    b.SetData(data);
    b.SetDataSize(size);
    b.SetImageType(type);
}

// A letter's size attributes may ask any size of a small picture; what is drawn is at most
// kMaxStoredPicturePixels, its shape kept.
wxSize LimitDrawnSize(wxSize size)
{
    const long long pixels = static_cast<long long>(size.x) * size.y;
    if (pixels <= kMaxStoredPicturePixels)
        return size;
    const double scale = std::sqrt(static_cast<double>(kMaxStoredPicturePixels) / static_cast<double>(pixels));
    return wxSize(std::max(1, static_cast<int>(size.x * scale)), std::max(1, static_cast<int>(size.y * scale)));
}

// The pictures' bytes of the letter being read, in the order of their elements.
thread_local std::vector<std::string>* tLoadingPictures = nullptr;
// The attribute that numbers a "<data>" element whose text was taken out.
const char* const kTakenOutAttribute = "taken-out";

// Empties every "<data>" element of hex text, numbering it in an attribute, and keeps its bytes.
// An element whose text is not hex stays as it is.
std::string TakeOutPictureData(const std::string& xml, std::vector<std::string>& pictures)
{
    static const std::string open = "<data>", close = "</data>";
    std::string out;
    size_t copied = 0;
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1))
    {
        const size_t start = at + open.size();
        const size_t end = xml.find(close, start);
        if (end == std::string::npos)
            break;
        std::string bytes;
        bytes.reserve((end - start) / 2);
        int high = -1;
        bool hex = true;
        for (size_t i = start; i < end && hex; ++i)
        {
            const char c = xml[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            const int value = HexDigitValue(c);
            if (value < 0)
                hex = false;
            else if (high < 0)
                high = value;
            else
            {
                bytes += static_cast<char>(high * 16 + value);
                high = -1;
            }
        }
        if (!hex)
            continue;
        out.append(xml, copied, at - copied);
        out += std::string("<data ") + kTakenOutAttribute + "=\"" + std::to_string(pictures.size()) + "\">";
        pictures.push_back(std::move(bytes));
        copied = end;
        at = end;
    }
    if (copied == 0)
        return xml;
    out.append(xml, copied, std::string::npos);
    return out;
}

} // namespace

struct LetterPictureShown
{
    LetterPicture::Shown shown = LetterPicture::Shown::Nothing;
    wxRichTextImageBlock block;
    PictureDecodeCancel decode;

    ~LetterPictureShown() { CancelPictureDecode(decode); }

    // What is drawn for a picture the decoder refused or could not be asked about.
    void Refuse()
    {
        shown = LetterPicture::Shown::Refused;
        block = BlockOfImage(LoadResourceImage("image_missing_png"));
    }
};

void LetterPicture::Register()
{
    wxRichTextXMLHandler::RegisterNodeName("image", "LetterPicture");
}

bool LetterPicture::ImportFromXML(wxRichTextBuffer* buffer, wxXmlNode* node, wxRichTextXMLHandler* handler,
                                  bool* recurse)
{
    // An element without its text (taken out by LetterXmlHandler) reads as no picture here.
    const bool read = wxRichTextImage::ImportFromXML(buffer, node, handler, recurse);
    if (!tLoadingPictures)
        return read;
    for (wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
    {
        unsigned long index = 0;
        if (child->GetName() != "data" || !child->GetAttribute(kTakenOutAttribute).ToULong(&index) ||
            index >= tLoadingPictures->size())
            continue;
        const std::string& bytes = (*tLoadingPictures)[index];
        if (bytes.empty())
            return read;
        long type = 0;
        if (!node->GetAttribute("imagetype").ToLong(&type) || type <= 0 || type >= wxBITMAP_TYPE_MAX)
            type = wxBITMAP_TYPE_PNG;
        wxRichTextImageBlock& block = GetImageBlock();
        block.Clear();
        auto* data = new unsigned char[bytes.size()];
        memcpy(data, bytes.data(), bytes.size());
        block.SetData(data);
        block.SetDataSize(bytes.size());
        block.SetImageType(static_cast<wxBitmapType>(type));
        return true;
    }
    return read;
}

void LetterXmlHandler::Install()
{
    if (dynamic_cast<LetterXmlHandler*>(wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML)))
        return;
    while (wxRichTextFileHandler* old = wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML))
        if (!wxRichTextBuffer::RemoveHandler(old->GetName()))
            break;
    wxRichTextBuffer::AddHandler(new LetterXmlHandler);
}

bool LetterXmlHandler::DoLoadFile(wxRichTextBuffer* buffer, wxInputStream& stream)
{
    std::string xml;
    char chunk[65536];
    while (stream.IsOk() && !stream.Eof())
    {
        stream.Read(chunk, sizeof chunk);
        if (stream.LastRead() == 0)
            break;
        xml.append(chunk, stream.LastRead());
    }
    std::vector<std::string> pictures;
    const std::string rest = TakeOutPictureData(xml, pictures);
    xml.clear();
    wxMemoryInputStream in(rest.data(), rest.size());
    std::vector<std::string>* before = tLoadingPictures;
    tLoadingPictures = &pictures;
    const bool ok = wxRichTextXMLHandler::DoLoadFile(buffer, in);
    tLoadingPictures = before;
    return ok;
}

LetterPicture::Shown LetterPicture::GetShown() const
{
    return m_shown ? m_shown->shown : Shown::Nothing;
}

void LetterPicture::StartDecode()
{
    m_shown = std::make_shared<LetterPictureShown>();
    // Before the decode ends, a transparent pixel stands in.
    wxImage nothing(1, 1);
    nothing.InitAlpha();
    nothing.SetAlpha(0, 0, 0);
    m_shown->block = BlockOfImage(nothing);
    const wxRichTextImageBlock& original = GetImageBlock();
    if (!original.IsOk())
    {
        m_shown->Refuse();
        return;
    }
    PictureBudget budget;
    budget.width = kLetterPictureBox;
    budget.height = kLetterPictureBox;
    wxWeakRef<wxRichTextCtrl> control;
    if (wxRichTextBuffer* buffer = GetBuffer())
        control = buffer->GetRichTextCtrl();
    std::weak_ptr<LetterPictureShown> weak = m_shown;
    m_shown->decode = EncodePictureAsPngInBackground(
        std::string(reinterpret_cast<const char*>(original.GetData()), original.GetDataSize()), budget,
        kMaxStoredPicturePixels, [weak, control](std::string png) {
            auto shown = weak.lock();
            if (!shown)
                return;
            shown->decode.reset();
            if (png.empty())
            {
                shown->Refuse();
            }
            else
            {
                shown->shown = Shown::Picture;
                shown->block = BlockOfPng(png.data(), png.size());
            }
            if (!control)
                return;
            // Each picture whose bitmap was drawn from something else draws it again at the layout.
            control->GetBuffer().Invalidate(wxRICHTEXT_ALL);
            control->LayoutContent();
            control->Refresh(false);
        });
    if (!m_shown->decode)
    {
        m_shown->Refuse();
    }
}

bool LetterPicture::LoadImageCache(wxDC& dc, wxRichTextDrawingContext& context, wxSize& retImageSize, bool resetCache,
                                   const wxSize& parentSize)
{
    if (!m_shown)
        StartDecode();
    if (m_cacheFrom != m_shown->shown)
    {
        resetCache = true;
        m_cacheFrom = m_shown->shown;
    }
    // The toolkit draws from the image block: for this call it holds what is to be shown, and
    // the file's own bytes return to it at once.
    SwapBlocks(m_imageBlock, m_shown->block);
    const bool ok = wxRichTextImage::LoadImageCache(dc, context, retImageSize, resetCache, parentSize);
    SwapBlocks(m_imageBlock, m_shown->block);
    retImageSize = LimitDrawnSize(retImageSize);
    return ok;
}

bool LetterPicture::LoadAndScaleImageCache(wxImage& image, const wxSize& sz, wxRichTextDrawingContext& context,
                                           bool& changed)
{
    return wxRichTextImage::LoadAndScaleImageCache(image, LimitDrawnSize(sz), context, changed);
}
