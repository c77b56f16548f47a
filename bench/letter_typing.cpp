// Typing into a long letter: 2,000 key presses (down, character, up, as the keyboard sends
// them) into the middle of a 20-page letter on the Letter screen, and in the same run into a
// bare rich-text control of the same width holding the same text (the toolkit's own cost).
// Each key is followed by the events it caused and a repaint. Prints the medians of 5 rounds
// and the ratio (goal: at most 1.5). Run under a display:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/letter_typing
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>

#include "app/app.h"
#include "app/sysutils.h"
#include "modules/letter/writerpanel.h"
#include "platform/display.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 2000;

void Pump(wxEventLoopBase& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
}

// About 20 A4 pages: 800 lines of running text in paragraphs of eight.
wxString LongLetter()
{
    const wxString line = "The quick brown fox jumps over the lazy dog while the letter grows longer. ";
    wxString text;
    for (int i = 0; i < 800; ++i)
    {
        text += line;
        if (i % 8 == 7)
            text += "\n";
    }
    return text;
}

// Seconds for kKeys presses into text at its middle.
double TypeInto(wxEventLoopBase& loop, wxRichTextCtrl* text)
{
    text->SetFocus();
    text->SetInsertionPoint(text->GetLastPosition() / 2);
    text->ShowPosition(text->GetInsertionPoint());
    Pump(loop);
    text->Update();
    const auto start = Clock::now();
    for (int i = 0; i < kKeys; ++i)
    {
        const int code = i % 40 == 39 ? ' ' : 'a' + i % 26;
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_uniChar = code;
        down.SetEventObject(text);
        down.SetId(text->GetId());
        wxKeyEvent ch(down);
        ch.SetEventType(wxEVT_CHAR);
        wxKeyEvent up(down);
        up.SetEventType(wxEVT_KEY_UP);
        for (wxKeyEvent* e : {&down, &ch, &up})
            text->GetEventHandler()->ProcessEvent(*e);
        Pump(loop);
        text->Update();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareToolkit();
    wxApp::SetInstance(new lumoraApp());
    if (!wxEntryStart(argc, argv))
        return 1;
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const wxString letter = LongLetter();

    std::vector<double> screen, bare;
    for (int round = 0; round < 5; ++round)
    {
        {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "letter", wxPoint(0, 0), wxSize(1280, 800));
            auto* panel = new writerPanel(nullptr, frame);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(panel, 1, wxEXPAND);
            frame->SetSizer(sizer);
            frame->Show();
            panel->GetTextCtrl()->SetValue(letter);
            Pump(loop);
            screen.push_back(TypeInto(loop, panel->GetTextCtrl()));
            frame->Destroy();
            Pump(loop);
        }
        {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(0, 0), wxSize(1280, 800));
            auto* text = new wxRichTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                            wxVSCROLL | wxHSCROLL | wxWANTS_CHARS);
            text->SetFont(wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
            text->SetMargins(WriterMarginPixels(kWriterDefaultMargin), WriterMarginPixels(kWriterDefaultMargin));
            const int width = WriterClientWidth(kWriterDefaultMargin, kWriterDefaultMargin, GetScreenDpi(), 0) +
                              (text->GetSize().x - text->GetClientSize().x);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(text, 1);
            text->SetMinSize(wxSize(width, -1));
            frame->SetSizer(sizer);
            frame->Show();
            text->SetValue(letter);
            Pump(loop);
            bare.push_back(TypeInto(loop, text));
            frame->Destroy();
            Pump(loop);
        }
    }
    const double s = Median(screen), b = Median(bare);
    std::printf("Letter screen:        %.3f s for %d keys (median of 5)\n"
                "bare rich-text control: %.3f s for %d keys (median of 5)\n"
                "ratio:                %.2f (goal <= 1.5)\n",
                s, kKeys, b, kKeys, s / b);
    wxEntryCleanup();
    return 0;
}
