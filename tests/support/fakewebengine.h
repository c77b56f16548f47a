#pragma once
// A web engine without a view: it records what it is asked to do as text lines, and a test
// plays the engine's reports into the listener.
#include <string>
#include <vector>

#include "ui/webengine.h"

namespace testutil {

class FakeWebEngine : public WebEngine
{
public:
    void SetListener(WebEngineListener* l) override { listener = l; }
    void LoadURL(const wxString& url) override
    {
        currentUrl = url;
        Record("LoadURL(" + url.ToStdString() + ")");
    }
    void Reload() override { Record("Reload"); }
    void Stop() override { Record("Stop"); }
    wxString GetCurrentURL() const override { return currentUrl; }
    wxString GetCurrentTitle() const override { return currentTitle; }
    void SetZoomFactor(float factor) override
    {
        zoom = factor;
        Record("SetZoomFactor(" + std::to_string(static_cast<int>(factor * 100 + 0.5f)) + ")");
    }
    void Print() override { Record("Print"); }
    wxWindow* GetWindow() override { return nullptr; }
    wxString GetBackendName() const override { return "fake"; }

    // A page load as the real engine reports it: navigating (false when refused), committed,
    // title, loaded.
    bool Visit(const wxString& url, const wxString& title)
    {
        if (!listener->OnNavigating(url))
            return false;
        currentUrl = url;
        listener->OnNavigated(url);
        listener->OnTitleChanged(url, title);
        listener->OnLoaded(url);
        return true;
    }

    std::vector<std::string> calls;
    WebEngineListener* listener = nullptr;
    wxString currentUrl, currentTitle;
    float zoom = 1.0f;

private:
    void Record(const std::string& line) { calls.push_back(line); }
};

} // namespace testutil
