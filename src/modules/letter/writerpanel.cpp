/*
 * Edits, loads, saves and prints letters in a rich-text control whose column is as wide as the
 * text on A4 paper. The control's file name decides whether Save can write straight to
 * m_documentPath or must ask for a place; an empty name means an unnamed letter. Margins are kept
 * in millimetres in the panel and travel in the file as buffer properties, so they are written
 * before a save and read after a load. Tool buttons and font choices follow the caret, mostly
 * through calls put off until the control has handled the input.
 */
#include "modules/letter/writerpanel.h"
#include "modules/letter/letterpicture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/prntbase.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtexthtml.h>
#include <wx/richtext/richtextprint.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/richtext/richtextxml.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/stringoutput.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "media/filectrl.h"
#include "media/filedialog.h"
#include "platform/files.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"
#include "ui/screenblur.h"
#include "ui/toolbar.h"

// The settings store positions in these two lists, not names or sizes, so reordering them changes
// what a saved choice means. The -1 ends the size list for the loop that fills the choice.
const char* const WriterFontNames[3] = {"Arial", "Times", "Courier New"};
const int WriterFontSizes[11] = {8, 9, 10, 12, 14, 18, 20, 24, 32, 48, -1};

// The printing object hands out the printouts its preview uses, so a letter can also be
// printed into a file the same way.
class LetterPrinting : public wxRichTextPrinting
{
public:
    using wxRichTextPrinting::wxRichTextPrinting;
    // The caller owns the returned printout.
    wxRichTextPrintout* NewPrintout() { return CreatePrintout(); }
};

namespace {

const char* const kMarginProperties[4] = {"printer_margin_left_mm", "printer_margin_right_mm",
                                          "printer_margin_top_mm", "printer_margin_bottom_mm"};

wxBitmap* Icon32(int id)
{
    return gIcons32 ? gIcons32->GetBitmap(id) : nullptr;
}

wxFont NormalFont()
{
    const wxFont& font = wxGetApp().m_smallFont;
    return font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

wxConfigBase* Config()
{
    return gConfigWriters ? gConfigWriters->GetConfig() : nullptr;
}

// Runs fn while the control's on-screen margins are off the letter: the page margins of the
// printout take their place.
template <typename Fn> void WithoutScreenMargins(wxRichTextCtrl* text, Fn fn)
{
    // The margins belong to the control's buffer, so whatever needs the letter without them must
    // draw or copy it before fn returns.
    const wxPoint margins = text->GetMargins();
    text->SetMargins(0, 0);
    fn();
    text->SetMargins(margins);
}

// Whether the letter file holds a paragraph element: the loader's class names are not needed to
// see one (text never holds a raw "<").
bool HasParagraphElement(const wxString& path)
{
    // Gives false for a file that cannot be read, so LoadFrom refuses only when it has really seen
    // a paragraph.
    std::string bytes;
    bool exists = false;
    if (!platform::ReadFileBytes(path, bytes, exists))
        return false;
    for (size_t at = bytes.find("<paragraph"); at != std::string::npos; at = bytes.find("<paragraph", at + 1))
    {
        // The character after the name must end it: "<paragraph>" and "<paragraph " count, while
        // "<paragraphlayout", which also stands in an empty letter, does not.
        const size_t next = at + std::strlen("<paragraph");
        if (next < bytes.size() && std::strchr(" \t\r\n/>", bytes[next]))
            return true;
    }
    return false;
}

} // namespace

int WriterMarginPixels(int marginMm)
{
    // 3.8 pixels to the millimetre whatever the screen's dpi, rounded down: 20 mm gives 76 and 7
    // mm gives 26.
    return marginMm * 38 / 10;
}

int WriterClientWidth(int marginLeftMm, int marginRightMm, int dpi, int scrollBarWidth)
{
    // The A4 width in inches with 2.54 in single precision, as the layout has always computed it.
    const double inches = (21.0 - (marginRightMm + marginLeftMm) / 10.0) / static_cast<double>(2.54f);
    // The left margin is added on both sides, while the right one only narrows the text. With
    // margins of 20 mm, 96 dpi and a scroll bar of 15, the text is 17 cm or 642.5 pixels; 642.5 +
    // 15 + 152 is cut to 809, and less 15 gives 794.
    const int l = WriterMarginPixels(marginLeftMm);
    return static_cast<int>(dpi * inches + scrollBarWidth + 2 * l) - scrollBarWidth;
}

int ValidWriterFontIndex(long stored)
{
    // WriteConfig stores -1 when nothing is selected; that and any other position outside the list
    // become the default.
    return stored >= 0 && stored < static_cast<long>(WXSIZEOF(WriterFontNames)) ? static_cast<int>(stored)
                                                                                : kWriterFontNameDefault;
}

int ValidWriterSizeIndex(long stored)
{
    // The last entry is the end mark and not a size, so positions 0 to 9 are accepted and 10 gives
    // the default.
    return stored >= 0 && stored < static_cast<long>(WXSIZEOF(WriterFontSizes)) - 1 ? static_cast<int>(stored)
                                                                                    : kWriterFontSizeDefault;
}

// clang-format off
wxBEGIN_EVENT_TABLE(writerPanel, wxPanel)
    EVT_BUTTON(ID_WRITER_LOAD, writerPanel::OnLoad)
    EVT_BUTTON(ID_WRITER_SAVE, writerPanel::OnSave)
    EVT_BUTTON(ID_WRITER_SAVEAS, writerPanel::OnSaveAs)
    EVT_CHOICE(ID_WRITER_FONTNAME, writerPanel::OnCommand)
    EVT_CHOICE(ID_WRITER_FONTSIZE, writerPanel::OnCommand)
    EVT_BUTTON(wxID_ANY, writerPanel::OnCommand)
wxEND_EVENT_TABLE()
// clang-format on

writerPanel::writerPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), m_owner(owner)
{
    lumoraApp& app = wxGetApp();
    // Without a config this folder stays as the path until the FileExists check below, which is
    // false for a folder, clears it.
    m_documentPath = app.m_lettersDir;
    int nameIndex = kWriterFontNameDefault, sizeIndex = kWriterFontSizeDefault;
    if (wxConfigBase* config = Config())
    {
        m_documentPath = config->Read("/writer/richtext_path", wxString());
        nameIndex = ValidWriterFontIndex(config->ReadLong("/writer/fontname_index", kWriterFontNameDefault));
        sizeIndex = ValidWriterSizeIndex(config->ReadLong("/writer/fontsize_index", kWriterFontSizeDefault));
    }

    // The handlers and the picture class must be registered before the first LoadFrom below. They
    // are shared by all rich-text buffers, so a second panel finds them in place and adds no
    // second copy.
    LetterXmlHandler::Install();
    if (!wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_HTML))
        wxRichTextBuffer::AddHandler(new wxRichTextHTMLHandler);
    LetterPicture::Register();
    m_styleSheet = std::make_unique<wxRichTextStyleSheet>();
    m_printing = std::make_unique<LetterPrinting>(wxString(), owner ? owner->GetWindow() : wxGetTopLevelParent(this));
    // The print data is taken over once, here; the margins are set anew by SetPrintPageSetup
    // before each preview or printout.
    if (app.m_pageSetup)
        m_printing->SetPrintData(app.m_pageSetup->GetPrintData());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    BuildToolbar();
    sizer->Add(m_toolbar, 0, wxEXPAND);
    BuildFontRow(sizer);

    auto* boxSizer = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    m_documentBox = boxSizer->GetStaticBox();
    m_documentBox->SetFont(NormalFont());
    m_documentBox->SetBackgroundStyle(wxBG_STYLE_PAINT);
    sizer->Add(boxSizer, 1, wxALL | wxEXPAND, 4);

    m_text = new wxRichTextCtrl(m_documentBox, ID_WRITER_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxVSCROLL | wxHSCROLL | wxWANTS_CHARS, wxDefaultValidator, "text");
    m_text->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
    m_text->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_text->SetStyleSheet(m_styleSheet.get());
    boxSizer->Add(m_text, 1, wxEXPAND);

    // The printer's unprintable offsets are not measured: a printer context is only valid inside
    // a print job here, and building the screen must never wait on the printing system.

    UpdatePageLayout();
    // These handlers run before the control's own, so each must skip its event or the control
    // would not react to the mouse, the keyboard, the focus or its new size.
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK,
                             wxEVT_MOUSEWHEEL})
        m_text->Bind(type, &writerPanel::OnTextMouse, this);
    for (const auto& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR})
        m_text->Bind(type, &writerPanel::OnTextKey, this);
    m_text->Bind(wxEVT_SET_FOCUS, &writerPanel::OnTextFocus, this);
    m_text->Bind(wxEVT_SIZE, &writerPanel::OnTextSize, this);
    SetSizer(sizer);

    // Set before the letter is loaded because ApplyFontChoice below reads both choices. Selecting
    // by code sends no event, so OnCommand does not run here.
    m_fontNameChoice->SetSelection(nameIndex);
    m_fontSizeChoice->SetSelection(sizeIndex);

    if (!m_documentPath.empty())
    {
        if (wxFileName::FileExists(m_documentPath))
        {
            wxBusyCursor busy;
            // An unreadable letter is left as it is: the writer starts with a new one, so no
            // save can go over it. The user is told once the screen is up, not in its making.
            if (!LoadFrom(m_documentPath))
            {
                // The path stays in m_documentPath and so in the settings, but the control has no
                // file name, which sends the next Save through SaveAs.
                DLOG("writerPanel: '%s' could not be loaded", m_documentPath);
                // The path is copied into the call because m_documentPath may have changed by the
                // time it runs.
                CallAfter([this, path = m_documentPath] {
                    ShowNotice(wxString::Format(TextOf("WRITER_REOPEN_ERROR"), path), wxGetApp().GetDisplayName(),
                               wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, this);
                });
            }
        }
        else
            m_documentPath.clear();
    }

    UpdatePageLayout();
    // A letter just opened counts as unmodified, so QuerySave does not ask about it before the
    // user has typed.
    m_text->DiscardEdits();
    ApplyFontChoice();
    m_text->SetFocus();
    UpdateToolStates();
    UpdateCaption();
}

writerPanel::~writerPanel()
{
    WriteNow();
    // The control outlives this body; it must not keep the sheet that goes with the members.
    m_text->SetStyleSheet(nullptr);
}

void writerPanel::BuildToolbar()
{
    lumoraApp& app = wxGetApp();
    m_toolbar = new Toolbar(this, app.ScaleLength(48), app.ScaleLength(56));
    // The label and help are keys for TextOf, and the icon is an id for Icon32.
    struct Tool
    {
        int id;
        const char* label;
        const char* help;
        int icon;
    };
    const auto addButtons = [&](std::initializer_list<Tool> tools) {
        for (const Tool& t : tools)
            m_toolbar->AddButton(t.id, TextOf(t.label), Icon32(t.icon), TextOf(t.help), BB_LABEL_BELOW);
    };
    addButtons({{ID_WRITER_NEW, "DOCUMENT_NEW", "DOCUMENT_NEW_HELP", 6375},
                {ID_WRITER_LOAD, "DOCUMENT_LOAD", "DOCUMENT_LOAD_HELP", 6376},
                {ID_WRITER_SAVE, "DOCUMENT_SAVE", "DOCUMENT_SAVE_HELP", 6377},
                {ID_WRITER_SAVEAS, "DOCUMENT_SAVEAS", "DOCUMENT_SAVEAS_HELP", 6378}});
    m_toolbar->AddSpacer(10);
    addButtons({{ID_WRITER_UNDO, "DOCUMENT_UNDO", "DOCUMENT_UNDO_HELP", 6379},
                {ID_WRITER_REDO, "DOCUMENT_REDO", "DOCUMENT_REDO_HELP", 6380}});
    m_toolbar->AddSpacer(10);
    // For the toggle and radio buttons the command id is also the icon's id.
    for (const Tool& t : {Tool{ID_WRITER_BOLD, "TM_EMPTY", "WRITER_FONT_BOLD_HELP", ID_WRITER_BOLD},
                          Tool{ID_WRITER_ITALIC, "TM_EMPTY", "WRITER_FONT_ITALIC_HELP", ID_WRITER_ITALIC},
                          Tool{ID_WRITER_UNDERLINE, "TM_EMPTY", "WRITER_FONT_UNDERLINE_HELP", ID_WRITER_UNDERLINE}})
        m_toolbar->AddToggleButton(t.id, TextOf(t.label), Icon32(t.icon), TextOf(t.help));
    m_toolbar->AddSpacer(10);
    // One fresh id shared by the three alignment buttons makes them a single radio group.
    const int group = wxWindow::NewControlId();
    for (const Tool& t : {Tool{ID_WRITER_LEFT, "TM_EMPTY", "WRITER_FORMAT_LEFT_HELP", ID_WRITER_LEFT},
                          Tool{ID_WRITER_CENTER, "TM_EMPTY", "WRITER_FORMAT_CENTER_HELP", ID_WRITER_CENTER},
                          Tool{ID_WRITER_RIGHT, "TM_EMPTY", "WRITER_FORMAT_RIGHT_HELP", ID_WRITER_RIGHT}})
        m_toolbar->AddRadioButton(t.id, group, TextOf(t.label), Icon32(t.icon), TextOf(t.help));
    m_toolbar->AddStretchSpacer(1);
    addButtons({{ID_WRITER_PRINT, "PRINT", "PRINT_HELP", 6353}});
}

void writerPanel::BuildFontRow(wxSizer* sizer)
{
    const wxFont font = NormalFont();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const auto addLabel = [&](const char* key) {
        auto* label = new wxStaticText(this, wxID_ANY, TextOf(key));
        label->SetFont(font);
        row->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    };
    addLabel("WRITER_FONTNAME");
    wxArrayString names;
    for (const char* name : WriterFontNames)
        names.Add(name);
    m_fontNameChoice = new wxChoice(this, ID_WRITER_FONTNAME, wxDefaultPosition, wxDefaultSize, names);
    m_fontNameChoice->SetFont(font);
    row->Add(m_fontNameChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->AddSpacer(10);
    addLabel("WRITER_FONTSIZE");
    wxArrayString sizes;
    // Stops at the -1 entry. Each size keeps its array position in the choice, which lets
    // ApplyFontChoice use the selection as an index.
    for (int i = 0; WriterFontSizes[i] >= 1; ++i)
        sizes.Add(wxString::Format("%d", WriterFontSizes[i]));
    m_fontSizeChoice = new wxChoice(this, ID_WRITER_FONTSIZE, wxDefaultPosition, wxDefaultSize, sizes);
    m_fontSizeChoice->SetFont(font);
    row->Add(m_fontSizeChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sizer->Add(row, 0, wxEXPAND);
}

bool writerPanel::WriteConfig(wxConfigBase* config)
{
    // Without a config nothing is written, and the result is still true.
    if (config)
    {
        config->Write("/writer/richtext_path", m_documentPath);
        config->Write("/writer/fontname_index", m_fontNameChoice->GetSelection());
        config->Write("/writer/fontsize_index", m_fontSizeChoice->GetSelection());
    }
    return true;
}

// Fits the control's width and margins to the page. It is called after every change of the margins
// and again when the control's frame is measured anew; m_laidOutColumn keeps what was last
// applied, with the margins as its position and the column as its width.
void writerPanel::UpdatePageLayout()
{
    const int l = WriterMarginPixels(m_marginLeft);
    const int t = WriterMarginPixels(m_marginTop);
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_text);
    // A control squeezed to nothing (its screen hidden) has no client area to measure by.
    if (m_text->GetClientSize().x > 0)
        m_frameWidth = m_text->GetSize().x - m_text->GetClientSize().x;
    // A negative frame width counts as no frame, so it cannot narrow the column.
    const int frame = std::max(m_frameWidth, 0);
    const int width = WriterClientWidth(m_marginLeft, m_marginRight, GetScreenDpi(), scrollBar) + frame;
    // The whole letter is laid out again only when its column changed: typing lays out what it
    // changes by itself. Where the scroll bar's room comes and goes with the width (each
    // measured width asks for the other), the second return to the width before ends it.
    const bool sameMargins = m_laidOutColumn.GetPosition() == wxPoint(l, t);
    const int current = m_laidOutColumn.width;
    // With widths that swing between 794 and 809, the column goes from 794 to 809 and back to 794,
    // which counts one return; the next request for 809 is then refused and 794 stays.
    const bool back = sameMargins && width == m_widthBefore;
    if (sameMargins && m_text->GetSize().x == current && (width == current || (back && m_returns > 0)))
        return;
    m_returns = back ? m_returns + 1 : 0;
    // New margins start the count afresh: -1 matches no earlier width, so the next request cannot
    // pass for a return.
    m_widthBefore = sameMargins ? current : -1;
    m_laidOutColumn = wxRect(l, t, width, 0);
    m_text->SetMargins(l, t);
    // Equal minimum and maximum widths pin the column although the sizer expands the control; -1
    // leaves the height to the sizer.
    m_text->SetMinSize(wxSize(width, -1));
    m_text->SetMaxSize(wxSize(width, -1));
    m_text->SetSize(-1, -1, width, -1, wxSIZE_USE_EXISTING);
    m_text->GetBuffer().Invalidate(wxRICHTEXT_ALL);
    m_text->Refresh();
    Layout();
}

wxString writerPanel::GetCaption() const
{
    return m_documentBox->GetLabel();
}

void writerPanel::UpdateCaption()
{
    // Must be called after each change of the control's file name, since the box label and the
    // print title are both taken from it here.
    const wxString name = m_text->GetFilename();
    m_documentBox->SetLabel(TextOf("WRITER_CURRENT_DOCUMENT") + ": " +
                            (name.empty() ? TextOf("WRITER_UNNAMED_DOCUMENT") : name));
    m_printing->SetTitle(name);
}

void writerPanel::SetToolState(int id, bool checked)
{
    // An id without a button on the toolbar is passed over.
    if (bitmapButton* b = Toolbar::FindButton(m_toolbar, id))
        b->SetValue(checked, false);
}

void writerPanel::UpdateToolStates()
{
    SetToolState(ID_WRITER_BOLD, m_text->IsSelectionBold());
    SetToolState(ID_WRITER_ITALIC, m_text->IsSelectionItalics());
    SetToolState(ID_WRITER_UNDERLINE, m_text->IsSelectionUnderlined());
    SetToolState(ID_WRITER_LEFT, m_text->IsSelectionAligned(wxTEXT_ALIGNMENT_LEFT));
    SetToolState(ID_WRITER_CENTER, m_text->IsSelectionAligned(wxTEXT_ALIGNMENT_CENTRE));
    SetToolState(ID_WRITER_RIGHT, m_text->IsSelectionAligned(wxTEXT_ALIGNMENT_RIGHT));
    // A font or size has just been picked and the focus is going back to the text, which calls
    // this method through OnTextFocus. Reading the style at the caret could then undo the choice
    // on show, so one update leaves both lists alone.
    if (m_skipChoiceUpdate)
    {
        m_skipChoiceUpdate = false;
        return;
    }
    // The style that typing would give: the text's at the caret, with a style picked for the
    // caret on top of it.
    wxRichTextAttr attr;
    // When no style can be read at the caret, the control's basic style is the starting point.
    if (!m_text->GetStyle(m_text->GetAdjustedCaretPosition(m_text->GetCaretPosition()), attr))
        attr = m_text->GetBasicStyle();
    if (m_text->IsDefaultStyleShowing())
        wxRichTextApplyStyle(attr, m_text->GetDefaultStyleEx());
    // A size missing from the list, such as 11, matches no entry and leaves the choice as it was;
    // the same goes for a font name.
    if (attr.HasFontPointSize() && attr.GetFontSize() > 0)
        m_fontSizeChoice->SetStringSelection(wxString::Format("%d", attr.GetFontSize()));
    if (!attr.GetFontFaceName().empty())
        m_fontNameChoice->SetStringSelection(attr.GetFontFaceName());
}

void writerPanel::ApplyFontChoice()
{
    // Gives the chosen font and size to the selected text as one step that can be undone or,
    // without a selection, to what is typed next.
    wxRichTextAttr style;
    style.SetFontFaceName(m_fontNameChoice->GetStringSelection());
    // The check also turns -1, an empty selection, into the default position, so the array is
    // never read outside its sizes.
    style.SetFontPointSize(WriterFontSizes[ValidWriterSizeIndex(m_fontSizeChoice->GetSelection())]);
    if (m_text->HasSelection())
        m_text->SetStyleEx(m_text->GetSelectionRange(), style,
                           wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_OPTIMIZE |
                               wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
    else
    {
        // The pick is laid over the present default style, so a bold or italic set for the next
        // typing survives it.
        wxRichTextAttr merged = m_text->GetDefaultStyleEx();
        wxRichTextApplyStyle(merged, style);
        m_text->SetAndShowDefaultStyle(merged);
    }
}

void writerPanel::OnCommand(wxCommandEvent& event)
{
    // Load, Save and Save as have handlers of their own earlier in the event table; the other
    // buttons and both choices arrive here. Cases that break go on to the tool update at the end,
    // and those that return skip it.
    const int id = event.GetId();
    DLOG("writerPanel::OnCommand: %d", id);
    switch (id)
    {
    // The empty file name makes the next Save ask for a place, while m_documentPath keeps the old
    // path, from which SaveAs takes its starting folder.
    case ID_WRITER_NEW:
        if (!QuerySave())
            return;
        m_text->Clear();
        m_text->SetFilename(wxString());
        // The next save must not carry the previous letter's margins.
        RemoveMarginProperties();
        // Comes after the clearing, which is itself an edit, so that the new letter counts as
        // unmodified.
        m_text->DiscardEdits();
        UpdateCaption();
        m_marginLeft = kWriterNewLeftMargin;
        m_marginRight = m_marginTop = m_marginBottom = kWriterDefaultMargin;
        // Needs the new margins already set, as it works out the column from them.
        UpdatePageLayout();
        break;
    case ID_WRITER_UNDO:
        m_text->Undo();
        break;
    case ID_WRITER_REDO:
        m_text->Redo();
        break;
    case ID_WRITER_BOLD:
        m_text->ApplyBoldToSelection();
        break;
    case ID_WRITER_ITALIC:
        m_text->ApplyItalicToSelection();
        break;
    case ID_WRITER_UNDERLINE:
        m_text->ApplyUnderlineToSelection();
        break;
    case ID_WRITER_LEFT:
        m_text->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_LEFT);
        break;
    case ID_WRITER_CENTER:
        m_text->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_CENTRE);
        break;
    case ID_WRITER_RIGHT:
        m_text->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_RIGHT);
        break;
    case ID_WRITER_FONTNAME:
    case ID_WRITER_FONTSIZE:
        // The return below matters: the tool update at the end would use up this flag before the
        // focus change it is meant for.
        m_skipChoiceUpdate = true;
        ApplyFontChoice();
        m_text->SetFocus();
        return;
    case ID_WRITER_PRINT:
        SetPrintPageSetup();
        m_printing->SetPreviewRect(wxRect(wxPoint(0, 0), wxGetApp().GetSizeOnMainPanel(0.6, 0.9)));
        WithoutScreenMargins(m_text, [&] { m_printing->PreviewBuffer(m_text->GetBuffer()); });
        // The toolkit makes the preview at the corner it is given; it stands centred on the
        // main panel like the program's own windows.
        for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
            if (auto* preview = dynamic_cast<wxPreviewFrame*>(node->GetData()))
            {
                wxGetApp().CenterOnMainPanel(preview);
                break;
            }
        return;
    default:
        return;
    }
    UpdateToolStates();
}

void writerPanel::SetPrintPageSetup()
{
    // Times ten, the offsets are in the millimetres of the margins. The printer adds its offset by
    // itself, so it is taken off here: a margin of 20 with an offset of 0.5 gives 15, and a margin
    // of 3 stops at 0.
    const int x = static_cast<int>(m_printerOffsetX * 10);
    const int y = static_cast<int>(m_printerOffsetY * 10);
    wxPageSetupDialogData* setup = m_printing->GetPageSetupData();
    setup->SetMarginTopLeft(wxPoint(std::max(0, m_marginLeft - x), std::max(0, m_marginTop - y)));
    setup->SetMarginBottomRight(wxPoint(std::max(0, m_marginRight - x), std::max(0, m_marginBottom - y)));
}

std::unique_ptr<wxRichTextPrintout> writerPanel::CreatePrintout()
{
    // The page margins must be set first, because the new printout takes them from the page setup.
    SetPrintPageSetup();
    WithoutScreenMargins(m_text, [&] { m_printBuffer = std::make_unique<wxRichTextBuffer>(m_text->GetBuffer()); });
    std::unique_ptr<wxRichTextPrintout> printout(m_printing->NewPrintout());
    // The printout only points to the copy, which m_printBuffer owns. The next call replaces that
    // copy, so an earlier printout must be finished with by then, and none may outlive the panel.
    printout->SetRichTextBuffer(m_printBuffer.get());
    return printout;
}

bool writerPanel::QuerySave()
{
    // True means the letter may be replaced: it is unmodified, was saved, or the user answered No.
    // Cancel, a dismissed file dialog and a failed write all give false, and the caller must then
    // stop.
    if (!m_text->IsModified())
        return true;
    const int answer = ShowNotice(TextOf("DOCUMENT_MODIFIED_SAVE"), wxGetApp().GetDisplayName(),
                                  gQuestionIcon | wxYES_NO | wxCANCEL, this);
    if (answer == wxYES)
        return SaveAs();
    return answer == wxNO;
}

void writerPanel::OnLoad(wxCommandEvent&)
{
    DLOG("writerPanel::OnLoad");
    // Asked before the file dialog, so a Cancel leaves everything as it is.
    if (!QuerySave())
        return;
    const wxString& letters = wxGetApp().m_lettersDir;
    EnsureDirExists(letters);
    ScreenBlurScope blur;
    wxWindow* parent = blur.GetParent() ? blur.GetParent() : wxGetTopLevelParent(this);
    wxArrayString masks;
    masks.Add("xml");
    FileDialog dialog(parent, TextOf("DOCUMENT_LOAD"), wxFD_OPEN, FCF_PATH_ROW, letters, masks, letters,
                      m_text->GetFilename());
    if (dialog.ShowModal() == wxID_OK && !dialog.GetPath().empty())
    {
        wxBusyCursor busy;
        const wxString path = dialog.GetPath();
        if (LoadFrom(path))
        {
            m_text->SetFilename(dialog.GetFilename());
            // Changes only after a successful load, because OnSave writes to this path.
            m_documentPath = path;
            UpdateCaption();
        }
        else
            ShowNotice(TextOf("WRITER_LOAD_ERROR"), wxGetApp().GetDisplayName(),
                       wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, this);
    }
    UpdateToolStates();
}

void writerPanel::OnSave(wxCommandEvent&)
{
    DLOG("writerPanel::OnSave");
    // A letter without a name has no file of its own, whatever m_documentPath holds, so the user
    // must choose one.
    if (m_text->GetFilename().empty())
        SaveAs();
    else
    {
        wxBusyCursor busy;
        // The margins live in the panel, so they are put into the buffer just before it is written
        // out.
        WriteMarginProperties();
        if (SaveTo(m_documentPath))
        {
            m_text->SetFilename(GetFileNameOfPath(m_documentPath));
            UpdateCaption();
        }
    }
    UpdateToolStates();
}

void writerPanel::OnSaveAs(wxCommandEvent&)
{
    DLOG("writerPanel::OnSaveAs");
    SaveAs();
    UpdateToolStates();
}

bool writerPanel::SaveAs()
{
    // Returns true only once the letter is on disk, which QuerySave relies on before a letter is
    // dropped. The name and path change only then, so a failed attempt leaves the letter tied to
    // its earlier file.
    lumoraApp& app = wxGetApp();
    EnsureDirExists(app.m_lettersDir);
    ScreenBlurScope blur;
    wxWindow* parent = blur.GetParent() ? blur.GetParent() : wxGetTopLevelParent(this);
    wxArrayString masks;
    masks.Add("xml");
    wxString path;
    {
        // The inner block closes the dialog before the overwrite question appears.
        FileDialog dialog(parent, TextOf("DOCUMENT_SAVEAS"), wxFD_SAVE, FCF_PATH_ROW | FCF_NEWDIR_BUTTON,
                          app.m_lettersDir, masks, GetDirOfPath(m_documentPath), m_text->GetFilename());
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = dialog.GetPath();
    }
    if (path.empty())
        return false;
    // Done before the existence check, so that the question is about the very file that will be
    // written.
    EnsureFileExtension(path, "xml");
    if (wxFileName::FileExists(path) &&
        !AskYesNo(TextOf("DOCUMENT_OVERWRITE"), app.GetDisplayName(), gQuestionIcon, parent))
        return false;
    wxBusyCursor busy;
    WriteMarginProperties();
    if (!SaveTo(path))
        return false;
    m_text->SetFilename(GetFileNameOfPath(path));
    m_documentPath = path;
    UpdateCaption();
    return true;
}

bool writerPanel::SaveTo(const wxString& path)
{
    // The letter is first written whole into memory, so if the toolkit fails to produce it, the
    // file on disk has not been touched.
    StringOutputStream out;
    bool ok;
    {
        wxLogNull quiet;
        ok = m_text->GetBuffer().SaveFile(out, wxRICHTEXT_TYPE_XML);
    }
    if (ok)
        ok = platform::ReplaceFile(path, out.Bytes().data(), out.Bytes().size(), 0644);
    if (!ok)
    {
        DLOG("writerPanel::SaveTo: '%s' could not be written", path);
        ShowNotice(TextOf("WRITER_SAVE_ERROR"), wxGetApp().GetDisplayName(), wxOK | wxICON_ERROR | wxSTAY_ON_TOP,
                   this);
        return false;
    }
    // Reached only after a successful write: a failed save leaves the letter modified, and
    // QuerySave will ask again.
    m_text->DiscardEdits();
    return true;
}

bool writerPanel::LoadFrom(const wxString& path)
{
    // The control empties itself before it parses; a letter that does not load whole must not
    // take the place of the one shown, so it is read on the side first.
    {
        // The toolkit's own messages are silenced because the callers tell the user about a
        // failure themselves.
        wxLogNull quiet;
        wxRichTextBuffer scratch;
        if (!scratch.LoadFile(path, wxRICHTEXT_TYPE_ANY))
            return false;
        // The XML loader skips every element it has no class for: without its library's set-up
        // a whole letter reads as an empty one, which a Save would then write over it.
        if (scratch.GetChildCount() == 0 && HasParagraphElement(path))
        {
            DLOG("writerPanel: '%s' has paragraphs, none loaded", path);
            return false;
        }
    }
    // A file that has no margin properties could otherwise be shown with those of the letter
    // before it.
    RemoveMarginProperties();
    bool ok;
    {
        wxLogNull quiet;
        ok = m_text->LoadFile(path, wxRICHTEXT_TYPE_ANY);
    }
    if (!ok)
        return false;
    // Loading gives the control the full path as its name; the caption, print title and file
    // dialogs use the bare file name.
    m_text->SetFilename(GetFileNameOfPath(path));
    ReadMarginProperties();
    return true;
}

void writerPanel::ReadMarginProperties()
{
    const wxRichTextProperties& props = m_text->GetBuffer().GetProperties();
    // The order must match kMarginProperties, here and in WriteMarginProperties, or the margins
    // would change sides between a save and a load.
    int* margins[4] = {&m_marginLeft, &m_marginRight, &m_marginTop, &m_marginBottom};
    // A missing property gives the default margin; a present one is held between 0 and
    // kWriterMaxMargin, so -5 becomes 0. The limit is applied to the long value, before the cast
    // could cut a huge number short.
    for (int i = 0; i < 4; ++i)
        *margins[i] = props.HasProperty(kMarginProperties[i])
                          ? static_cast<int>(std::clamp(props.GetPropertyLong(kMarginProperties[i]), 0L,
                                                        static_cast<long>(kWriterMaxMargin)))
                          : kWriterDefaultMargin;
    UpdatePageLayout();
}

void writerPanel::RemoveMarginProperties()
{
    for (const char* name : kMarginProperties)
        m_text->GetBuffer().GetProperties().Remove(name);
}

void writerPanel::WriteMarginProperties()
{
    const int margins[4] = {m_marginLeft, m_marginRight, m_marginTop, m_marginBottom};
    for (int i = 0; i < 4; ++i)
        m_text->GetBuffer().GetProperties().SetProperty(kMarginProperties[i], static_cast<long>(margins[i]));
}

void writerPanel::OnTextMouse(wxMouseEvent& event)
{
    // The control has not yet acted on the click, so the check for a changed selection is put off
    // until it has.
    if (IsShown())
    {
        UpdateToolStates();
        CallAfter(&writerPanel::RefreshOnSelectionChange);
    }
    event.Skip();
}

void writerPanel::OnTextKey(wxKeyEvent& event)
{
    event.Skip();
    // A key reaches here before the control has acted on it, three times (down, character,
    // up). The tools follow once the control is done, once per key press.
    if (event.GetEventType() == wxEVT_KEY_UP || m_keyUpdatePending)
        return;
    // The key-down event queues the update and the character event finds this flag set, so the two
    // lead to one call.
    m_keyUpdatePending = true;
    CallAfter([this] {
        // Cleared first, so that the next key press can queue an update of its own.
        m_keyUpdatePending = false;
        long column = -1, line = -1;
        // When the insertion point has no valid column and line the tools keep their state, but
        // the selection is still checked.
        if (m_text->PositionToXY(m_text->GetInsertionPoint(), &column, &line) && column >= 0 && line >= 0)
            UpdateToolStates();
        RefreshOnSelectionChange();
    });
}

void writerPanel::OnTextSize(wxSizeEvent& event)
{
    event.Skip();
    // The border and scroll bar are only known once the control is on screen; the column is
    // measured again when they change.
    const int client = m_text->GetClientSize().x;
    // Put off because UpdatePageLayout resizes the control, which must not happen inside its own
    // size event. It stores the new frame width, so the calls end once that stays the same.
    if (client > 0 && m_text->GetSize().x - client != m_frameWidth && m_text->IsShownOnScreen())
        CallAfter(&writerPanel::UpdatePageLayout);
}

void writerPanel::OnTextFocus(wxFocusEvent& event)
{
    // After a font or size pick this is the update that uses up m_skipChoiceUpdate.
    UpdateToolStates();
    event.Skip();
}

void writerPanel::RefreshOnSelectionChange()
{
    // Redraws the whole control when the selection differs from the one last seen here, so that no
    // part of the old highlight stays behind; clicks and keys that leave it alone cost no redraw.
    const wxRichTextSelection& current = m_text->GetSelection();
    if (current == m_shownSelection)
        return;
    m_text->Refresh();
    m_shownSelection = current;
}
