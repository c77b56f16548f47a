#pragma once
// The Letter screen: a rich-text editor whose text column is as wide as an A4 page less the
// letter's margins, so that lines break on screen about where they break on paper. Letters
// are rich-text XML files that carry their page margins as document properties.
#include <memory>

#include <wx/panel.h>
#include <wx/richtext/richtextbuffer.h>

#include "app/configwriter.h"
#include "modules/letterscreen.h"

class MainWindowAccess;
class Toolbar;
class wxChoice;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxSizeEvent;
class wxRichTextCtrl;
class wxRichTextPrintout;
class wxRichTextStyleSheet;
class wxStaticBox;
class LetterPrinting;

enum
{
    ID_WRITER_TEXT = 7200,
    ID_WRITER_NEW = 7201,
    ID_WRITER_LOAD = 7202,
    ID_WRITER_SAVE = 7203,
    ID_WRITER_SAVEAS = 7204,
    ID_WRITER_UNDO = 7205,
    ID_WRITER_REDO = 7206,
    ID_WRITER_PRINT = 7207,
    ID_WRITER_BOLD = 7209,
    ID_WRITER_ITALIC = 7210,
    ID_WRITER_UNDERLINE = 7211,
    ID_WRITER_LEFT = 7212,
    ID_WRITER_CENTER = 7213,
    ID_WRITER_RIGHT = 7214,
    ID_WRITER_FONTNAME = 7215,
    ID_WRITER_FONTSIZE = 7216,
};

// The font faces and sizes offered; the size table ends with -1.
extern const char* const WriterFontNames[3];
extern const int WriterFontSizes[11];
constexpr int kWriterFontNameDefault = 0;
constexpr int kWriterFontSizeDefault = 3; // 12 points

// Margins a letter opens with when it names none, and those of a new letter (mm).
constexpr int kWriterDefaultMargin = 10;
constexpr int kWriterNewLeftMargin = 20;
// The most a margin read from a letter may be: wider ones would leave no text column.
constexpr int kWriterMaxMargin = 80;

// Text margin in screen pixels for a page margin in millimetres (3.8 pixels per mm, whatever the DPI).
int WriterMarginPixels(int marginMm);
// Width of the text control's client area for the A4 column: the text width at dpi plus both
// text margins (scrollBarWidth is added and taken away again, as the control's own layout does).
int WriterClientWidth(int marginLeftMm, int marginRightMm, int dpi, int scrollBarWidth);
// A stored choice index, or the default when it lies outside the table.
int ValidWriterFontIndex(long stored);
int ValidWriterSizeIndex(long stored);

class writerPanel : public wxPanel, public ConfigWriter, public LetterScreen
{
public:
    writerPanel(MainWindowAccess* owner, wxWindow* parent);
    ~writerPanel() override;

    bool WriteConfig(wxConfigBase* config) override;
    void UpdatePageLayout() override;
    bool QuerySave() override;

    // Handlers, public so that tests can drive them as the toolkit would.
    void OnCommand(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);

    // The printout the preview shows: the page setup's margins and a copy of the letter without
    // its screen margins. The caller owns it; it stays valid as long as this panel does.
    std::unique_ptr<wxRichTextPrintout> CreatePrintout();

    wxRichTextCtrl* GetTextCtrl() const { return m_text; }
    wxChoice* GetFontNameChoice() const { return m_fontNameChoice; }
    wxChoice* GetFontSizeChoice() const { return m_fontSizeChoice; }
    Toolbar* GetToolbar() const { return m_toolbar; }
    const wxString& GetDocumentPath() const { return m_documentPath; }
    wxString GetCaption() const;
    int GetMarginLeft() const { return m_marginLeft; }
    int GetMarginRight() const { return m_marginRight; }
    int GetMarginTop() const { return m_marginTop; }
    int GetMarginBottom() const { return m_marginBottom; }
    double GetPrinterOffsetX() const { return m_printerOffsetX; }
    double GetPrinterOffsetY() const { return m_printerOffsetY; }

private:
    void BuildToolbar();
    void BuildFontRow(wxSizer* sizer);
    bool SaveAs();
    // Writes the whole letter beside path and renames it into place; on failure the user is
    // told and the old file, name, path and modified flag stay.
    bool SaveTo(const wxString& path);
    // Loads a letter, which replaces the shown one only when it could be read whole.
    bool LoadFrom(const wxString& path);
    void ReadMarginProperties();
    void RemoveMarginProperties();
    void WriteMarginProperties();
    void SetPrintPageSetup();
    void ApplyFontChoice();
    void UpdateToolStates();
    void UpdateCaption();
    void SetToolState(int id, bool checked);
    void OnTextMouse(wxMouseEvent& event);
    void OnTextKey(wxKeyEvent& event);
    void OnTextFocus(wxFocusEvent& event);
    void OnTextSize(wxSizeEvent& event);
    void RefreshOnSelectionChange();

    MainWindowAccess* m_owner;
    Toolbar* m_toolbar = nullptr;
    bool m_skipChoiceUpdate = false;
    // GTK draws a printout from the paper's corner, not from the printable area: the margins
    // are taken in full.
    double m_printerOffsetX = 0.0, m_printerOffsetY = 0.0;
    int m_marginLeft = kWriterDefaultMargin, m_marginRight = kWriterDefaultMargin;
    int m_marginTop = kWriterDefaultMargin, m_marginBottom = kWriterDefaultMargin;
    wxChoice* m_fontNameChoice = nullptr;
    wxChoice* m_fontSizeChoice = nullptr;
    wxStaticBox* m_documentBox = nullptr;
    wxString m_documentPath;
    wxRichTextCtrl* m_text = nullptr;
    std::unique_ptr<wxRichTextStyleSheet> m_styleSheet;
    std::unique_ptr<LetterPrinting> m_printing;
    std::unique_ptr<wxRichTextBuffer> m_printBuffer;
    bool m_keyUpdatePending = false;
    int m_frameWidth = -1; // outer less client width of the text control at the last layout
    wxRect m_laidOutColumn; // left and top margin and outer width of the last whole layout
    int m_widthBefore = -1; // the width before that one, at the same margins
    int m_returns = 0;      // layouts in a row that went back to the width before
    wxRichTextSelection m_shownSelection;
    wxDECLARE_EVENT_TABLE();
};
