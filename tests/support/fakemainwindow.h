/*
 * Takes the place of the main window behind MainWindowAccess. Requests to do something are not
 * carried out: each becomes a line in calls, in the order made. Questions about the current state
 * are answered from fields the test sets and leave no line. The two sides are not connected, so
 * ShowTopic does not change currentTopic and ShowKeyboard does not change keyboardShown; a test
 * that needs the new state sets it itself.
 */
#pragma once
// A main window that records what a module screen asks of it, as text lines.
#include <map>
#include <string>
#include <vector>

#include <wx/window.h>

#include "ui/mainwindow_access.h"

namespace testutil {

class FakeMainWindow : public MainWindowAccess
{
public:
    // The window is borrowed, not deleted here; without one GetWindow returns null.
    explicit FakeMainWindow(wxWindow* window = nullptr) : m_window(window) {}

    wxWindow* GetWindow() override { return m_window; }
    // Record returns nothing, so the comma operator supplies the result: the caller is told of
    // success whatever the topic.
    bool ShowTopic(int topic) override { return Record("ShowTopic(" + std::to_string(topic) + ")"), true; }
    int GetCurrentTopic() const override { return currentTopic; }
    bool IsKeyboardShown() const override { return keyboardShown; }
    void ShowKeyboard(bool show) override { Record(std::string("ShowKeyboard(") + (show ? "true" : "false") + ")"); }
    void SetKeyboardActive(bool active) override
    {
        Record(std::string("SetKeyboardActive(") + (active ? "true" : "false") + ")");
    }
    void EnlargeKeyboard() override { Record("EnlargeKeyboard"); }
    void ShrinkKeyboard() override { Record("ShrinkKeyboard"); }
    void SendKeyboardCommand(const wxString& command) override
    {
        Record("SendKeyboardCommand(" + command.ToStdString() + ")");
    }
    void UpdateHeader() override { Record("UpdateHeader"); }
    void UpdateQuitButton() override { Record("UpdateQuitButton"); }
    void SetNewEmailCount(int count) override { Record("SetNewEmailCount(" + std::to_string(count) + ")"); }
    void ShowSettings(bool show, int page) override
    {
        Record(std::string("ShowSettings(") + (show ? "true" : "false") + ", " + std::to_string(page) + ")");
    }
    void OpenInBrowser(const wxString& url) override { Record("OpenInBrowser(" + url.ToStdString() + ")"); }
    void ComposeEmailFromMailto(const std::map<wxString, wxString>& fields) override
    {
        std::string line = "ComposeEmailFromMailto(";
        // The map is sorted by key, so the line does not depend on the order of insertion: subject
        // "Hi" and body "Yo" give "ComposeEmailFromMailto(body=Yo;subject=Hi;)".
        for (const auto& [key, value] : fields)
            line += key.ToStdString() + "=" + value.ToStdString() + ";";
        Record(line + ")");
    }

    bool ComposeEmail(const wxString& receiver, const wxString& attachment) override
    {
        return Record("ComposeEmail(" + receiver.ToStdString() + ", " + attachment.ToStdString() + ")"), true;
    }
    bool PrintImage(const wxString& path) override { return Record("PrintImage(" + path.ToStdString() + ")"), true; }
    wxString ChooseFileToOpen(const wxString& title, int fileCtrlFlags, const wxString& root,
                              const wxArrayString& extensions, const wxString& startFolder) override
    {
        // Root, extensions and start folder are left out of the line, so a test cannot check them
        // through calls.
        Record("ChooseFileToOpen(" + title.ToStdString() + ", " + std::to_string(fileCtrlFlags) + ")");
        return chosenFile;
    }

    // Grows until the test clears it. There is no lock, so calls must come from one thread at a
    // time.
    std::vector<std::string> calls;
    int currentTopic = 6301;
    wxString chosenFile; // what ChooseFileToOpen answers
    bool keyboardShown = false;

private:
    void Record(const std::string& line) { calls.push_back(line); }
    wxWindow* m_window;
};

} // namespace testutil
