#pragma once
// The Letter screen as the main window reaches it. It lives in the letter module
// (src/modules/letter), loaded when first needed: linked into the program, the toolkit's
// rich-text library and the XML library under it were loaded at every start. So the main window
// makes it here and calls it through this face only.
class MainWindowAccess;
class wxWindow;

class LetterScreen
{
public:
    // Margins and width of the text column from the letter's margins and the screen's DPI.
    virtual void UpdatePageLayout() = 0;
    // Asks to save a modified letter: false when the user cancelled or the save failed.
    virtual bool QuerySave() = 0;

protected:
    ~LetterScreen() = default;
};

// A new Letter screen in parent, and its face in screen; null (screen left as it was) when the
// letter module cannot be loaded, which is logged.
wxWindow* MakeLetterScreen(MainWindowAccess* owner, wxWindow* parent, LetterScreen*& screen);
