// The floor for the start-up benchmark: a wxWidgets program that shows one empty full-screen
// frame, with the same X11 set-up before the toolkit starts as the program itself.
extern "C" int XInitThreads(void);
#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>

namespace {

class MinimalApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal", wxDefaultPosition, wxSize(1024, 768));
        frame->ShowFullScreen(true, wxFULLSCREEN_ALL);
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(MinimalApp);

int main(int argc, char** argv)
{
    setenv("GDK_BACKEND", "x11", 1);
    XInitThreads();
    return wxEntry(argc, argv);
}
