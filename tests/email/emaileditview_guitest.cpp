// The e-mail view in a real window: hostile HTML in the locked-down WebKit view (the mail's and
// an HTML attachment's) against a loopback server that counts every connection, printing, the
// attachment pages, Open and Save, and the composer's attachment strip.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/anidecod.h>
#include <wx/base64.h>
#include <wx/imaggif.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "app/app.h"
#include "app/resources.h"
#include "app/stringoutput.h"
#include "app/variants.h"
#include "app/signalbus.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "email/attachmentpanel.h"
#include "email/emaileditview.h"
#include "media/imagepanel.h"
#include "platform/process.h"
#include "platform/webkit.h"
#include "media/player/playerdialog.h"
#include "media/player/vlcbackend.h"
#include "support/dialoganswer.h"
#include "support/fakemediabackend.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/heavypictures.h"
#include "support/httpsserver.h"
#include "support/loopback.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/popupmenu.h"
#include "ui/stickypanel.h"

namespace {

// Accepts connections on 127.0.0.1 and counts them; answers each with an empty 200.
class HitCounter
{
public:
    HitCounter()
    {
        m_socket = testutil::ListenOnLoopback(m_port, 16);
        if (m_socket < 0)
            return;
        m_thread = std::thread([this] { Serve(); });
    }
    ~HitCounter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        close(m_socket);
    }
    int Port() const { return m_port; }
    int Hits() const { return m_hits; }

private:
    void Serve()
    {
        while (!m_stop)
        {
            pollfd p{m_socket, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_hits;
            char buffer[4096];
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 1000) > 0)
                (void)read(client, buffer, sizeof buffer);
            const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
            (void)write(client, reply, sizeof reply - 1);
            close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_hits{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string SolidPng(int w, int h)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 0, 128, 255);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The script's result as text, evaluated by the engine itself: the page's policy forbids the
// eval that wxWebView::RunScript wraps scripts in.
bool Evaluate(wxWebView* web, const char* script, wxString& result)
{
    struct State
    {
        bool done = false;
        bool ok = false;
        std::string text;
    };
    auto* state = new std::shared_ptr<State>(std::make_shared<State>());
    std::shared_ptr<State> mine = *state;
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(web->GetNativeBackend()), script, -1, nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* async, gpointer data) {
            auto* held = static_cast<std::shared_ptr<State>*>(data);
            GError* error = nullptr;
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), async, &error))
            {
                char* text = jsc_value_to_string(value);
                (*held)->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
                (*held)->ok = true;
            }
            if (error)
                g_error_free(error);
            (*held)->done = true;
            delete held;
        },
        state);
    testutil::RunEventsUntil([&] { return mine->done; });
    result = wxString::FromUTF8(mine->text);
    return mine->ok;
}

// Prints the view's page into pdf with WebKit's own print operation, without a dialog, as the
// desktop's "Print to File" printer would, and returns the text of the pages (pdftotext).
wxString PrintedText(wxWebView* web, const wxString& pdf)
{
    static bool fileBackendOnly = [] {
        // Without a print server the other back ends would wait for one.
        g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
        return true;
    }();
    (void)fileBackendOnly;
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    const std::string uri = ("file://" + pdf).utf8_string();
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
    WebKitPrintOperation* operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(web->GetNativeBackend()));
    webkit_print_operation_set_print_settings(operation, settings);
    struct State
    {
        int done = 0; // 1 finished, 2 failed
        std::string error;
    } state;
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer s) {
                         if (static_cast<State*>(s)->done == 0)
                             static_cast<State*>(s)->done = 1;
                     }),
                     &state);
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer s) {
                         static_cast<State*>(s)->done = 2;
                         static_cast<State*>(s)->error = error ? error->message : "";
                     }),
                     &state);
    webkit_print_operation_print(operation);
    testutil::RunEventsUntil([&] { return state.done != 0; }, 60000);
    g_signal_handlers_disconnect_by_data(operation, &state);
    g_object_unref(operation);
    g_object_unref(settings);
    EXPECT_EQ(state.done, 1) << "printing failed: " << state.error;
    const std::string in(pdf.utf8_str()), out(in + ".txt");
    const char* argv[] = {"pdftotext", in.c_str(), out.c_str(), nullptr};
    EXPECT_EQ(wxExecute(const_cast<char**>(argv), wxEXEC_SYNC), 0) << "pdftotext " << in;
    return wxString::FromUTF8(testutil::ReadFile(wxString::FromUTF8(out)));
}

struct SignalRecorder : SignalReceiver
{
    std::vector<wxString> folders;
    SignalRecorder() { SignalBus::Get().Connect(SIGNAL_MEDIA_FILES_CHANGED, this); }
    bool OnSignal(const int& code, int id, const wxString& text) override
    {
        folders.push_back(text);
        return true;
    }
};

using testutil::OnScreenAnswer;

// The darkest-pixel box of a window's area on the screen: its text, on a light ground.
wxRect InkOnScreen(wxWindow* window)
{
    const wxRect area = window->GetScreenRect();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (!shot)
        return wxRect();
    const int rowBytes = gdk_pixbuf_get_rowstride(shot), step = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    wxRect ink;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const guchar* p = pixels + y * rowBytes + x * step;
            if (p[0] + p[1] + p[2] < 3 * 96)
                ink = ink.IsEmpty() ? wxRect(x, y, 1, 1) : ink.Union(wxRect(x, y, 1, 1));
        }
    g_object_unref(shot);
    return ink;
}

struct EmailView : ::testing::Test
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    std::unique_ptr<testutil::RunningApp> app;
    DB* db = nullptr;
    wxFrame* frame = nullptr;
    EmailEditViewPanel* view = nullptr;
    std::unique_ptr<testutil::FakeMainWindow> owner;
    int questions = 0;
    int answer = wxNO;

    void SetUp() override
    {
        // On the Email screen: the Internet screen's own web view would take the clicks.
        app = std::make_unique<testutil::RunningApp>("topic_id=6301\n");
        ASSERT_TRUE(app->started);
        db = gDB;
        ASSERT_TRUE(db && db->IsUsable());
        wxGetApp().SetBool(SETTING_EMAIL_WARN_OPEN_URL, true, false);
        wxGetApp().SetBool(SETTING_EMAIL_DISPLAYHTMLONLY, false, false);
        wxGetApp().SetBool(SETTING_EMAIL_WARN_OPEN_ATTACHMENT, false, false);
        SetCheckedQuestion([this](const wxString&, const wxString&, long, const wxString&, const wxString&,
                                  const wxString&, bool& checked) {
            ++questions;
            checked = false;
            return answer;
        });
        // Owned by the main window, as the program's own view is inside it: a question asked from
        // the view stands over it, and the view, not the main window, is in front once it closes.
        frame = new wxFrame(wxGetApp().GetMainWindow(), wxID_ANY, "view", wxPoint(0, 0), wxSize(900, 700));
        owner = std::make_unique<testutil::FakeMainWindow>(frame);
        view = new EmailEditViewPanel(frame, 0, 12);
        view->SetMainWindow(owner.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(frame));
        frame->Raise();
    }

    void TearDown() override
    {
        SetCheckedQuestion(nullptr);
        SetSaveTargetChooser(nullptr);
        SetMailPrintRunner(nullptr);
        platform::SetLaunchRecorder(nullptr);
        testutil::DestroyAndWait(frame);
        app.reset();
    }

    int AddMail(const wxString& text, const wxString& html)
    {
        EXPECT_TRUE(Sql(db)->Run("INSERT INTO emails (folder_id, sender, receiver, subject, content_text, content_html, "
                                 "read, created) VALUES (1, 'a@b', 'c@d', 'Hostile', ?, ?, 0, '2024-01-01 10:00.00')",
                                 text, html));
        return static_cast<int>(db->GetLastRowId());
    }
    int AddAttachment(int mail, const wxString& name, const std::string& bytes)
    {
        EXPECT_TRUE(Sql(db)->Run("INSERT INTO attachments (email_id, filename, data) VALUES (?, ?, ?)", mail, name,
                                 DBValue(bytes.data(), static_cast<int>(bytes.size()))));
        return static_cast<int>(db->GetLastRowId());
    }
    // A mail whose page shows each case's picture under its id: an inline part ("cid:", stored
    // under partName(id)) or, where the case is inPage, a "data:" location of dataType. 0 where a
    // part was not stored.
    template <typename Cases>
    int AddMailOfPictures(const Cases& cases, const std::string& bodyStyle, const std::string& pictureStyle,
                          const std::string& dataType, const std::function<wxString(const std::string& id)>& partName)
    {
        std::string html = "<html><body style=\"" + bodyStyle + "\">";
        for (const auto& c : cases)
            html += std::string("<img ") + (pictureStyle.empty() ? "" : "style=\"" + pictureStyle + "\" ") + "id=\"" +
                    c.id + "\" src=\"" +
                    (c.inPage ? "data:" + dataType + ";base64," +
                                    wxBase64Encode(c.bytes.data(), c.bytes.size()).ToStdString()
                              : std::string("cid:") + c.id) +
                    "\">";
        html += "</body></html>";
        const int mail = AddMail("text", wxString::FromUTF8(html));
        for (const auto& c : cases)
        {
            if (!c.inPage &&
                !Sql(db)->Run("INSERT INTO related_items (email_id, filename, cid, data) VALUES (?, ?, ?, ?)", mail,
                              partName(c.id), wxString("<") + c.id + ">",
                              DBValue(c.bytes.data(), static_cast<int>(c.bytes.size()))))
                return 0;
        }
        return mail;
    }
    // Until the page has count pictures and each has loaded (or failed to).
    static bool WaitForPictures(wxWebView* web, size_t count)
    {
        wxString done;
        const std::string allComplete = "document.images.length == " + std::to_string(count) +
                                        " && Array.from(document.images).every(function(i) { return i.complete; })";
        return testutil::RunEventsUntil([&] { return Evaluate(web, allComplete.c_str(), done) && done == "true"; });
    }
    int ReadFlag(int mail) { return Sql(db)->QueryInt(wxString::Format("SELECT read FROM emails WHERE id=%d", mail), -1); }

    // Clicks at point of the page until a question comes; a click that lands before the view
    // takes input is made again.
    void ClickUntilAsked(wxWebView* web, const wxPoint& point)
    {
        wxUIActionSimulator sim;
        for (int attempt = 0; attempt < 3 && questions == 0; ++attempt)
        {
            sim.MouseMove(web->ClientToScreen(point));
            testutil::Settle();
            sim.MouseClick();
            // The web process answers slowly on a busy machine.
            testutil::RunEventsUntil([&] { return questions > 0; }, 30000);
        }
    }

    template <typename T> std::vector<T*> ChildrenOf(wxWindow* parent)
    {
        std::vector<T*> found;
        for (wxWindow* child : parent->GetChildren())
            if (auto* t = dynamic_cast<T*>(child))
                found.push_back(t);
        return found;
    }
};

TEST_F(EmailView, HostileMailReachesNothingAndShowsItsInlinePicture)
{
    HitCounter server;
    ASSERT_GT(server.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string html =
        "<html><head><title>orig</title>"
        "<link rel=\"stylesheet\" href=\"" + base + "/css\">"
        "<link rel=\"prefetch\" href=\"" + base + "/prefetch\">"
        "<meta http-equiv=\"refresh\" content=\"0;url=" + base + "/refresh\">"
        "<style>body{background:url(" + base + "/bg)}</style></head><body>"
        "<script>document.title='pwned';new Image().src='" + base + "/script';</script>"
        "<img src=\"nothing\" onerror=\"this.src='" + base + "/onerror'\">"
        "<img src=\"" + base + "/remote.png\"><img src=\"" + base + "/pixel.gif\" width=1 height=1>"
        "<iframe src=\"" + base + "/frame\"></iframe>"
        "<img id=\"c\" src=\"cid:pic1\">"
        "<form action=\"" + base + "/form\"><input type=\"submit\" value=\"Go\" "
        "style=\"position:fixed;left:0;top:0;width:300px;height:80px\"></form>"
        "<a href=\"file:///etc/hostname\" style=\"position:fixed;left:0;top:150px;width:300px;height:80px;"
        "display:block;background:#ccc\">file</a>"
        "</body></html>";
    const int mail = AddMail("text", wxString::FromUTF8(html));
    const std::string png = SolidPng(20, 10);
    ASSERT_TRUE(Sql(db)->Run("INSERT INTO related_items (email_id, filename, cid, data) VALUES (?, 'p.png', '<pic1>', ?)",
                             mail, DBValue(png.data(), static_cast<int>(png.size()))));
    ASSERT_EQ(view->GetWebView(), nullptr) << "no web view before a mail needs one";

    view->SetEmailId(mail);
    EXPECT_EQ(ReadFlag(mail), 1);
    wxWebView* web = view->GetWebView();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(view->GetNotebook()->GetSelection(), 1) << "a mail with HTML opens on its Html page";
    bool loaded = false;
    std::vector<wxString> navigations;
    web->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& e) { loaded = true; e.Skip(); });
    web->Bind(wxEVT_WEBVIEW_NAVIGATING, [&](wxWebViewEvent& e) { navigations.push_back(e.GetURL()); e.Skip(); });
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return loaded; }, 60000));

    // The inline part comes from the database.
    wxString width;
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] {
            return Evaluate(web, "document.getElementById('c').naturalWidth", width) && width == "20" &&
                !web->GetCurrentTitle().empty(); // the title comes in a message of its own
        }))
        << width;
    EXPECT_EQ(web->GetCurrentTitle(), "orig");
    // The refresh was asked for and refused.
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        for (const wxString& n : navigations)
            if (n.Contains("/refresh"))
                return true;
        return false;
    }));

    // A click on a file link opens nothing and asks nothing; then a click on the form asks,
    // and No leaves everything. The question comes after the file link's click was handled.
    wxUIActionSimulator sim;
    sim.MouseMove(web->ClientToScreen(wxPoint(100, 190)));
    testutil::Settle();
    sim.MouseClick();
    testutil::Settle();
    ClickUntilAsked(web, wxPoint(100, 40));
    ASSERT_GE(questions, 1);
    testutil::Settle();
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(web->GetCurrentTitle(), "orig");
    EXPECT_EQ(server.Hits(), 0);
}

// Pictures inside a mail's page reach the page's engine only as the program's own decoder makes
// them: a frame larger than its GIF's screen is refused, an animation of 3000 frames and one that
// turns blue after a tenth of a second show their first frame and stay on it, a plain picture
// shows at its size, an SVG (which the decoder does not know) is not shown (the program's "cannot
// show" picture is, 96 wide), and pictures written into the page as "data:" locations go the
// same way.
TEST_F(EmailView, InlinePicturesAreDecodedByTheProgramsOwnDecoder)
{
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    wxImageArray frames;
    const unsigned char reds[2] = {220, 30}, greens[2] = {30, 30}, blues[2] = {30, 220};
    for (int colour = 0; colour < 2; ++colour)
    {
        wxImage frame(60, 60);
        frame.SetRGB(wxRect(0, 0, 60, 60), reds[colour], greens[colour], blues[colour]);
        frame.SetPalette(wxPalette(2, reds, greens, blues));
        frames.Add(frame);
    }
    wxMemoryOutputStream out;
    ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 100));
    std::string blink(out.GetSize(), '\0');
    out.CopyTo(blink.data(), blink.size());
    const struct
    {
        const char* id;
        std::string bytes;
        int width;    // 96: refused, the "cannot show" picture in its place
        bool inPage;  // written into the page as a "data:" location instead of an inline part
    } cases[] = {
        {"plain", SolidPng(20, 10), 20, false},
        {"frame", testutil::ReadFile(dir.File("frame.gif")), 96, false},
        {"many", testutil::ReadFile(dir.File("frames3000.gif")), 500, false},
        {"blink", blink, 60, false},
        // A format the decoder does not know is not handed to the engine either.
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"30\"></svg>", 96, false},
        {"pageplain", SolidPng(20, 10), 20, true},
        {"pageframe", testutil::ReadFile(dir.File("frame.gif")), 96, true},
    };
    const int mail = AddMailOfPictures(cases, "margin:0", "", "image/gif", [](const std::string& id) {
        return id + (id == "svg" ? ".svg" : ".gif");
    });
    ASSERT_NE(mail, 0);
    view->SetEmailId(mail);
    wxWebView* web = view->GetWebView();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(WaitForPictures(web, std::size(cases)));
    for (const auto& c : cases)
    {
        wxString width;
        EXPECT_TRUE(Evaluate(web, (std::string("document.getElementById('") + c.id + "').naturalWidth").c_str(), width));
        EXPECT_EQ(width, wxString::Format("%d", c.width)) << c.id;
    }

    // The animation's place on the screen: red, and never blue while its second frame would
    // have come several times.
    wxString left, top;
    ASSERT_TRUE(Evaluate(web, "Math.round(document.getElementById('blink').getBoundingClientRect().left)", left));
    ASSERT_TRUE(Evaluate(web, "Math.round(document.getElementById('blink').getBoundingClientRect().top)", top));
    long x = 0, y = 0;
    ASSERT_TRUE(left.ToLong(&x) && top.ToLong(&y));
    const wxRect blinkArea(web->ClientToScreen(wxPoint(x + 10, y + 10)), wxSize(40, 40));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return testutil::ShareOfColourOnScreen(blinkArea, 220, 30, 30) > 0.9; }))
        << "the first frame is not shown";
    const wxLongLong start = wxGetLocalTimeMillis();
    double blue = 0;
    while (wxGetLocalTimeMillis() - start < 1500)
    {
        testutil::RunEventsUntil([] { return false; }, 50);
        blue = std::max(blue, testutil::ShareOfColourOnScreen(blinkArea, 30, 30, 220));
    }
    EXPECT_EQ(blue, 0) << "the animation went on to its second frame";
}

// Pictures the decoder refuses (an SVG, a WebP, a TIFF; inline parts and one written
// into the page) show the program's "cannot show" picture in their place, as everywhere else in
// the program, not the engine's sign of a few pixels: read off the screen.
TEST_F(EmailView, RefusedPicturesShowTheProgramsCannotShowPicture)
{
    const auto encoded = [](wxBitmapType type) {
        wxImage image(16, 16);
        image.SetRGB(wxRect(0, 0, 16, 16), 0, 128, 255);
        wxMemoryOutputStream out;
        EXPECT_TRUE(image.SaveFile(out, type));
        std::string bytes(out.GetSize(), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        return bytes;
    };
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"30\">"
                            "<rect width=\"30\" height=\"30\" fill=\"red\"/></svg>";
    std::string webp = "RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0";
    webp.resize(34);
    const struct
    {
        const char* id;
        std::string bytes;
        bool inPage;
    } cases[] = {
        {"svg", svg, false},
        {"webp", webp, false},
        {"tiff", encoded(wxBITMAP_TYPE_TIFF), false},
        {"pagesvg", svg, true},
    };
    const int mail = AddMailOfPictures(cases, "margin:0;background:white", "display:block;margin:0 0 4px 0",
                                       "image/svg+xml", [](const std::string& id) { return id + "." + id; });
    ASSERT_NE(mail, 0);
    view->SetEmailId(mail);
    wxWebView* web = view->GetWebView();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(WaitForPictures(web, std::size(cases)));

    // The picture as it should show, over the page's white.
    wxImage missing = LoadResourceImage("image_missing_png");
    ASSERT_TRUE(missing.IsOk());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const std::string place = std::string("var r = document.getElementById('") + c.id +
                                  "').getBoundingClientRect(); Math.round(r.left) + ' ' + Math.round(r.top) + ' ' + "
                                  "Math.round(r.width) + ' ' + Math.round(r.height)";
        wxString rect;
        ASSERT_TRUE(Evaluate(web, place.c_str(), rect));
        long x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(rect.utf8_str(), "%ld %ld %ld %ld", &x, &y, &w, &h), 4) << rect;
        EXPECT_EQ(wxSize(w, h), missing.GetSize()) << "shown at the size of the \"cannot show\" picture";
        const wxPoint origin = web->ClientToScreen(wxPoint(x, y));
        double alike = 0;
        testutil::RunEventsUntil([&] {
            GdkPixbuf* shown = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y,
                                                          missing.GetWidth(), missing.GetHeight());
            if (!shown)
                return false;
            const int stride = gdk_pixbuf_get_rowstride(shown);
            const int channels = gdk_pixbuf_get_n_channels(shown);
            const guchar* data = gdk_pixbuf_get_pixels(shown);
            int same = 0;
            for (int py = 0; py < missing.GetHeight(); ++py)
                for (int px = 0; px < missing.GetWidth(); ++px)
                {
                    const int a = missing.HasAlpha() ? missing.GetAlpha(px, py) : 255;
                    const auto over = [a](int v) { return (v * a + 255 * (255 - a)) / 255; };
                    const guchar* p = data + py * stride + px * channels;
                    same += std::abs(p[0] - over(missing.GetRed(px, py))) <= 24 &&
                                    std::abs(p[1] - over(missing.GetGreen(px, py))) <= 24 &&
                                    std::abs(p[2] - over(missing.GetBlue(px, py))) <= 24
                                ? 1
                                : 0;
                }
            g_object_unref(shown);
            alike = static_cast<double>(same) / (missing.GetWidth() * missing.GetHeight());
            return alike > 0.95;
        });
        EXPECT_GT(alike, 0.95) << "the \"cannot show\" picture is on the screen";
    }
    testutil::SaveScreen("mail-refused-pictures.png");
}

// A mail of HTML only whose page carries a picture of 7 MB in itself: its words are made from the
// page without the picture's data, so showing it does not hold the window (converting the whole
// page took 7 to 14 seconds), nor does anything until the page shows the picture.
TEST_F(EmailView, APagesOwnLargePictureDoesNotHoldTheWindow)
{
    constexpr int side = 1530; // noise: 3 bytes a pixel, some 7 MB as PNG
    wxImage noise(side, side);
    unsigned char* rgb = noise.GetData();
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(side) * side * 3; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        rgb[i] = static_cast<unsigned char>(seed >> 24);
    }
    StringOutputStream out;
    ASSERT_TRUE(noise.SaveFile(out, wxBITMAP_TYPE_PNG));
    noise = wxImage();
    const std::string png = out.Take();
    ASSERT_GT(png.size(), 6'500'000u);
    const wxString html = "<html><body><p>Words before the picture</p><img src=\"data:image/png;base64," +
                          wxBase64Encode(png.data(), png.size()) + "\"><p>and after it</p></body></html>";
    const int mail = AddMail("", html);

    // The work of the window's own thread, which a busy machine does not stretch as it does the
    // time on the clock.
    const auto threadMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000LL + t.tv_nsec / 1'000'000;
    };
    // The longest stretch of the window thread's work between two ticks of a short timer, from
    // the selection until the page shows the picture.
    long long lastTick = threadMs(), longest = 0;
    wxTimer ticks;
    ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const long long now = threadMs();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    ticks.Start(10);
    const long long start = threadMs();
    view->SetEmailId(mail);
    const long long held = threadMs() - start;
    // The sanitizer build runs the same work some five times slower (1.5 s measured there); the
    // conversion with the picture's data took many seconds even without it.
#ifdef __SANITIZE_ADDRESS__
    constexpr long long kMostMs = 5000;
#else
    constexpr long long kMostMs = 1000;
#endif
    EXPECT_LT(held, kMostMs) << "showing the mail held the window for " << held << " ms of work";
    const wxString text = view->GetBodyText()->GetValue();
    EXPECT_NE(text.Find("Words before the picture"), wxNOT_FOUND) << text.Left(200);
    EXPECT_NE(text.Find("and after it"), wxNOT_FOUND) << text.Left(200);
    EXPECT_LT(text.length(), 1000u) << "the picture's data reached the text";

    wxWebView* web = view->GetWebView();
    ASSERT_NE(web, nullptr);
    wxString width;
    EXPECT_TRUE(testutil::RunEventsUntil(
        [&] { return Evaluate(web, "String(document.images[0] ? document.images[0].naturalWidth : -1)", width) &&
                     width == wxString::Format("%d", side); },
        60000))
        << width;
    ticks.Stop();
    EXPECT_LT(longest, kMostMs) << "the window thread worked " << longest << " ms without a break";
}

// A web page asks for the attachments of a shown mail as pictures, a script and a frame, in the
// Internet screen's view made before the mail was shown and in a view made after it: neither
// can resolve them, while the mail's own view shows its inline picture.
TEST_F(EmailView, WebPagesCannotReachTheAttachmentsOfAShownMail)
{
    const std::string png = SolidPng(20, 10);
    const int mail = AddMail("text", "<html><body><img id=\"c\" src=\"cid:pic1\"></body></html>");
    ASSERT_TRUE(Sql(db)->Run("INSERT INTO related_items (email_id, filename, cid, data) VALUES (?, 'p.png', '<pic1>', ?)",
                             mail, DBValue(png.data(), static_cast<int>(png.size()))));
    const int picture = AddAttachment(mail, "a.png", png);
    const int script = AddAttachment(mail, "s.js", "found.push('leak-SECRET42');");
    const int secret = AddAttachment(mail, "secret.txt", "SECRET42");
    HttpsFileServer server(false);
    const std::string probe = wxString::Format(
        "<html><body><script>var found = [];</script>"
        "<img src=\"dbfs:attachments/%d/a.png\" onload=\"found.push('img-' + this.naturalWidth)\" "
        "onerror=\"found.push('img-none')\">"
        "<script src=\"dbfs:attachments/%d/s.js\"></script>"
        "<iframe id=\"f\" src=\"dbfs:attachments/%d/secret.txt\"></iframe>"
        "<script>window.addEventListener('load', function() {"
        "  var frame; try { var d = document.getElementById('f').contentDocument;"
        "    frame = d ? d.URL + ':' + d.body.innerText : 'closed'; } catch (e) { frame = 'closed'; }"
        "  new Image().src = '/done?' + encodeURIComponent(location.search + ',' + found.join(',') + ',frame-' + frame);"
        "});</script></body></html>",
        picture, script, secret).ToStdString();
    server.ServeAs("/probe.html", probe, "text/html");
    const auto probed = [&](const char* round) {
        const std::string requests = server.Requests();
        const std::size_t at = requests.find(std::string("/done?%3Fround%3D") + round);
        return at == std::string::npos ? std::string() : requests.substr(at, requests.find('\n', at) - at);
    };

    // The Internet screen's view is made by the first page it shows.
    app->frame->OpenInBrowser(server.Url("/probe.html?round=1"));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !probed("1").empty(); }, 60000)) << server.Requests();

    view->SetEmailId(mail);
    wxWebView* web = view->GetWebView();
    ASSERT_NE(web, nullptr);
    wxString width;
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] { return Evaluate(web, "document.getElementById('c').naturalWidth", width) && width == "20"; }, 60000))
        << "the mail's own view shows its inline picture: " << width;

    app->frame->OpenInBrowser(server.Url("/probe.html?round=2"));
    wxWebView* later = platform::MakeWebView(frame);
    ASSERT_NE(later, nullptr);
    later->LoadURL(server.Url("/probe.html?round=3"));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !probed("2").empty() && !probed("3").empty(); }, 60000))
        << server.Requests();
    for (const char* round : {"1", "2", "3"})
    {
        SCOPED_TRACE(round);
        const std::string seen = probed(round);
        EXPECT_NE(seen.find("img-none"), std::string::npos) << seen;
        EXPECT_NE(seen.find("frame-about%3Ablank"), std::string::npos) << seen;
    }
    EXPECT_EQ(server.Requests().find("SECRET42"), std::string::npos) << server.Requests();
    later->Destroy();
}

TEST_F(EmailView, PrintHandsTheShownMailsLoadedPageToPrinting)
{
    wxArrayString out, err;
    if (wxExecute("pdftotext -v", out, err, wxEXEC_SYNC) == -1)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    struct Printed
    {
        wxString text, pictureWidth;
    };
    std::vector<Printed> printed;
    SetMailPrintRunner([&](wxWebView* web) {
        Printed p;
        p.text = PrintedText(web, dir.File(wxString::Format("print%d.pdf", static_cast<int>(printed.size()))));
        Evaluate(web, "String(document.images.length ? document.images[0].naturalWidth : -1)", p.pictureWidth);
        printed.push_back(p);
    });
    EXPECT_FALSE(view->Print()) << "no mail, nothing to print";

    // A mail without HTML, seen on its Text page: its HTML page is made for printing, pictures
    // included, and the Text page stays in front.
    const int plain = AddMail("Dear Bert,\nthe plan.", "");
    AddAttachment(plain, "plan.png", SolidPng(30, 10));
    view->SetEmailId(plain);
    ASSERT_EQ(view->GetNotebook()->GetSelection(), 0);
    EXPECT_EQ(view->GetWebView(), nullptr) << "a hidden page loads nothing before it is printed";
    ASSERT_TRUE(view->Print());
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !printed.empty(); }, 60000));
    EXPECT_TRUE(printed[0].text.Contains("Dear Bert")) << printed[0].text;
    EXPECT_TRUE(printed[0].text.Contains("plan.png")) << printed[0].text;
    EXPECT_EQ(printed[0].pictureWidth, "30") << "the picture is loaded before printing";
    EXPECT_EQ(view->GetNotebook()->GetSelection(), 0);

    // A print asked for just before moving on goes with the mail; the next mail's page, asked
    // for while it still loads, prints once it has loaded; and again when asked once more.
    const int rich = AddMail("plain words", "<html><body><p>Rich words</p></body></html>");
    view->SetEmailId(-1);
    view->SetEmailId(plain);
    ASSERT_TRUE(view->Print());
    view->SetEmailId(rich);
    ASSERT_TRUE(view->Print());
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return printed.size() >= 2; }, 60000));
    testutil::Settle();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_TRUE(printed[1].text.Contains("Rich words")) << printed[1].text;
    EXPECT_FALSE(printed[1].text.Contains("Dear Bert")) << printed[1].text;
    ASSERT_TRUE(view->Print());
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return printed.size() >= 3; }, 60000));
    EXPECT_TRUE(printed[2].text.Contains("Rich words"));

    // A mail deleted meanwhile shows nothing, and nothing prints.
    view->SetEmailId(9999);
    EXPECT_FALSE(view->Print());
    testutil::Settle();
    EXPECT_EQ(printed.size(), 3u);
}

TEST_F(EmailView, HtmlAttachmentShowsOnItsPageUnderTheMailsRules)
{
    HitCounter server;
    ASSERT_GT(server.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string page =
        "<html><head><title>attached</title>"
        "<meta http-equiv=\"refresh\" content=\"0;url=" + base + "/refresh\">"
        "<link rel=\"stylesheet\" href=\"" + base + "/css\"></head><body>"
        "<p id=\"w\">Attached words</p>"
        "<script>document.title='pwned';new Image().src='" + base + "/script';</script>"
        "<img src=\"" + base + "/remote.png\"><iframe src=\"" + base + "/frame\"></iframe>"
        "<a href=\"http://example.org/more\" style=\"position:fixed;left:0;top:0;width:300px;height:80px;"
        "display:block;background:#ccc\">more</a>"
        "</body></html>";
    const int mail = AddMail("See the offer.", "");
    const int id = AddAttachment(mail, "Offer.HTM", page);
    view->SetEmailId(mail);
    wxNotebook* book = view->GetNotebook();
    const int fixed = view->GetFixedPageCount();
    ASSERT_EQ(static_cast<int>(book->GetPageCount()), fixed + 1);
    EXPECT_EQ(book->GetPageText(fixed), "Offer.HTM");
    wxWindow* holder = book->GetPage(fixed);
    EXPECT_TRUE(ChildrenOf<wxWebView>(holder).empty()) << "the page is read only when selected";

    book->SetSelection(fixed);
    const std::vector<wxWebView*> views = ChildrenOf<wxWebView>(holder);
    ASSERT_EQ(views.size(), 1u);
    wxWebView* web = views[0];
    EXPECT_TRUE(view->IsAttachmentBarShown());
    EXPECT_EQ(view->GetAttachmentSaveButton()->m_tagText, wxString::Format("dbfs:attachments/%d/Offer.HTM", id));
    wxString words;
    // The title reaches the view in a message of its own, which may come after the answer
    // about the text: wait for both.
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] {
            return Evaluate(web, "document.getElementById('w').innerText", words) && words == "Attached words" &&
                !web->GetCurrentTitle().empty();
        },
        60000))
        << words;
    EXPECT_EQ(web->GetCurrentTitle(), "attached") << "no script ran";

    // A click on its web link asks, then hands the link to the Internet screen; the page stays.
    answer = wxYES;
    ClickUntilAsked(web, wxPoint(100, 40));
    ASSERT_EQ(questions, 1);
    testutil::Settle();
    EXPECT_EQ(owner->calls, std::vector<std::string>{"OpenInBrowser(http://example.org/more)"});
    EXPECT_EQ(web->GetCurrentTitle(), "attached");
    EXPECT_EQ(server.Hits(), 0);
}

TEST_F(EmailView, AttachmentPagesAndTheListOfOthers)
{
    const int mail = AddMail("Hello", "");
    AddAttachment(mail, "p.png", SolidPng(8, 8));
    AddAttachment(mail, "t.txt", "plain words");
    AddAttachment(mail, "v.mp4", "not really a film");
    AddAttachment(mail, "d.doc", "not really a document");
    for (int flags : {384, 128})
    {
        view->SetViewFlags(flags, false);
        view->SetEmailId(-1);
        view->SetEmailId(mail);
        wxNotebook* book = view->GetNotebook();
        ASSERT_NE(wxGetApp().GetEdition(), nullptr);
        EXPECT_EQ(book->GetBackgroundColour(), wxGetApp().GetEdition()->BackgroundColour());
        const int fixed = view->GetFixedPageCount();
        ASSERT_EQ(static_cast<int>(book->GetPageCount()), fixed + 3);
        EXPECT_EQ(book->GetSelection(), 0) << "a mail without HTML opens on its text";
        EXPECT_EQ(book->GetPageText(fixed), "p.png");
        EXPECT_EQ(book->GetPageText(fixed + 1), "t.txt");
        EXPECT_EQ(book->GetPageText(fixed + 2), TextOf("EMAIL_ATTACHMENTS_OTHER"));
        EXPECT_EQ(view->GetOtherUrls().size(), 2u);
        // The list of the other files is made when it is first selected, and only once.
        wxWindow* others = book->GetPage(fixed + 2);
        for (int visit = 0; visit < 2; ++visit)
        {
            book->SetSelection(fixed + 2);
            book->SetSelection(0);
        }
        int rows = 0, saves = 0;
        std::set<int> tops;
        for (wxWindow* child : others->GetChildren())
        {
            if (child->GetName() == "staticText")
            {
                ++rows;
                tops.insert(child->GetPosition().y);
            }
            if (auto* b = dynamic_cast<bitmapButton*>(child))
                saves += b->GetEventId() == EmailEditViewPanel::ID_SAVE;
        }
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(tops.size(), 2u) << "laid out in rows, not heaped in a corner";
        EXPECT_EQ(saves, flags == 384 ? 2 : 0) << "save buttons in the inbox only";
        EXPECT_EQ(view->GetWebView(), nullptr) << "the text page needs no web view";

        // A page reads its attachment when it is selected; the bar offers to save it.
        EXPECT_FALSE(view->IsAttachmentBarShown());
        book->SetSelection(fixed + 1);
        auto* text = dynamic_cast<wxTextCtrl*>(book->GetPage(fixed + 1));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetValue(), "plain words");
        EXPECT_TRUE(view->IsAttachmentBarShown());
        EXPECT_EQ(view->GetAttachmentSaveButton()->m_tagText, view->GetPageUrls()[1]);
        book->SetSelection(fixed);
        EXPECT_TRUE(dynamic_cast<ImagePanel*>(book->GetPage(fixed)) != nullptr);
        book->SetSelection(fixed + 2);
        EXPECT_FALSE(view->IsAttachmentBarShown());
    }
}

TEST_F(EmailView, PlainMailGetsItsPicturesOnTheHtmlPage)
{
    const int mail = AddMail("Hi <there>", "");
    const int picture = AddAttachment(mail, "a b.png", SolidPng(4, 4));
    view->SetEmailId(mail);
    EXPECT_EQ(view->GetShownText(), "Hi <there>");
    EXPECT_NE(view->GetPageHtml().Find("Hi &lt;there&gt;"), wxNOT_FOUND);
    EXPECT_NE(view->GetPageHtml().Find(wxString::Format("dbfs:attachments/%d/a%%20b.png", picture)), wxNOT_FOUND);
    EXPECT_TRUE(view->GetPageHtml().StartsWith("<meta http-equiv=\"Content-Security-Policy\""));
}

// Names from a mail may hold "../" or backslashes; the pages show the attachment's content all
// the same.
TEST_F(EmailView, AttachmentsWithSeparatorsInTheirNamesShowTheirContent)
{
    const int mail = AddMail("Hello", "");
    const char* texts[] = {"../x.txt", "..\\y.txt", "a\\b.txt", "c/../../d.txt"};
    for (const char* name : texts)
        AddAttachment(mail, wxString::FromUTF8(name), std::string("words of ") + name);
    AddAttachment(mail, "../../p.png", SolidPng(8, 6));
    view->SetEmailId(mail);
    wxNotebook* book = view->GetNotebook();
    const int fixed = view->GetFixedPageCount();
    ASSERT_EQ(static_cast<int>(book->GetPageCount()), fixed + 5);
    for (int i = 0; i < 4; ++i)
    {
        book->SetSelection(fixed + i);
        auto* text = dynamic_cast<wxTextCtrl*>(book->GetPage(fixed + i));
        ASSERT_NE(text, nullptr) << texts[i];
        EXPECT_EQ(text->GetValue(), std::string("words of ") + texts[i]);
    }
    book->SetSelection(fixed + 4);
    auto* picture = dynamic_cast<ImagePanel*>(book->GetPage(fixed + 4));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !picture->IsDecoding(); }, 60000));
    EXPECT_EQ(picture->GetPictureSize(), wxSize(8, 6));
}

// A sender can hide a right-to-left override in a name ("invoice<RLO>txt.desktop" shows as
// "invoicepotksed.txt") or make it 300 bytes long: the view shows the name as it is, saves it
// so, and cuts a long name in its tab, so that the other tabs stay in view.
TEST_F(EmailView, DisguisedAndLongAttachmentNamesShowAsTheyAreAndKeepTheTabsInView)
{
    const wxString rlo(wxUniChar(0x202e));
    const int mail = AddMail("Please see the attachments.", "");
    const int program = AddAttachment(mail, "invoice" + rlo + "txt.desktop", "[Desktop Entry]\nExec=true\n");
    AddAttachment(mail, "notes" + rlo + "cod.txt", "plain words");
    const wxString longName = wxString('n', 296) + ".txt";
    AddAttachment(mail, longName, "long words");
    view->SetEmailId(mail);
    wxNotebook* book = view->GetNotebook();
    const int fixed = view->GetFixedPageCount();
    ASSERT_EQ(static_cast<int>(book->GetPageCount()), fixed + 3);
    EXPECT_EQ(book->GetPageText(fixed), "notescod.txt");
    const wxString longTab = book->GetPageText(fixed + 1);
    EXPECT_LE(longTab.length(), 40u) << longTab;
    EXPECT_TRUE(longTab.EndsWith(wxString::FromUTF8("\xe2\x80\xa6") + "nnnnnnnnn.txt")) << longTab;

    // With the long name's page shown, every tab is on the screen, not behind a scroll arrow.
    book->SetSelection(fixed + 1);
    auto* notebook = GTK_NOTEBOOK(book->GetHandle());
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        testutil::Settle();
        for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i)
            if (!gtk_widget_get_mapped(gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, i))))
                return false;
        return true;
    }, 10000)) << "a tab is scrolled out of the strip";
    EXPECT_EQ(view->GetAttachmentName(), wxString('n', 296) + ".txt") << "the bar above the page names it whole";
    testutil::SaveScreen("email-attachment-long-name.png");

    // The other files' page names the program by its real extension.
    book->SetSelection(fixed + 2);
    wxWindow* others = book->GetPage(fixed + 2);
    std::vector<wxString> labels;
    for (wxWindow* child : others->GetChildren())
        if (child->GetName() == "staticText")
            labels.push_back(child->GetLabel());
    EXPECT_EQ(labels, std::vector<wxString>{"invoicetxt.desktop"});
    testutil::Settle();
    testutil::SaveScreen("email-attachment-disguised-name.png");

    // Saved under the name as it is: nothing hidden in the file's name either.
    wxString proposed;
    SetSaveTargetChooser([&](const wxString& folder, const wxString& name, const wxString&) {
        proposed = name;
        return folder + name;
    });
    const wxString folder = view->SaveAttachment(wxString::Format("dbfs:attachments/%d/x", program));
    EXPECT_EQ(proposed, "invoicetxt.desktop");
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(wxFileName::FileExists(folder + "invoicetxt.desktop"));
    wxArrayString saved;
    wxDir::GetAllFiles(folder, &saved);
    for (const wxString& path : saved)
        EXPECT_EQ(path.Find(rlo), wxNOT_FOUND) << path;
    wxRemoveFile(folder + "invoicetxt.desktop");
}

TEST_F(EmailView, OpenUsesThePrivateCopyAndNeverAProgram)
{
    const int mail = AddMail("x", "");
    const int text = AddAttachment(mail, "../../x.txt", "words");
    const int script = AddAttachment(mail, "run.sh", "#!/bin/sh\necho hi\n");
    std::vector<std::vector<wxString>> launched;
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
        launched.push_back(argv);
        return 4242L; // a recorded program ends at once
    });
    view->OpenAttachment(wxString::Format("dbfs:attachments/%d/../../x.txt", text));
    ASSERT_EQ(launched.size(), 1u);
    const wxString path = launched[0].back();
    EXPECT_TRUE(path.StartsWith(db->GetTempRoot())) << path;
    EXPECT_TRUE(path.EndsWith("/x.txt")) << path;
    struct stat st{};
    ASSERT_EQ(stat(path.utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testutil::ReadFile(path), "words");

    notices.messages.clear();
    view->OpenAttachment(wxString::Format("dbfs:attachments/%d/run.sh", script));
    EXPECT_EQ(launched.size(), 1u) << "a program is never started";
    EXPECT_EQ(notices.messages.size(), 1u);

    // An attachment that is gone: an error, nothing started.
    notices.messages.clear();
    view->OpenAttachment("dbfs:attachments/9999/y.txt");
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(notices.messages.size(), 1u);
}

TEST_F(EmailView, SoundAndFilmPlayInThePlayerWindowWithoutAQuestion)
{
    wxGetApp().SetBool(SETTING_EMAIL_WARN_OPEN_ATTACHMENT, true, false);
    const wxString oldBackend = PlayerBackendName();
    SetPlayerBackendName("wxFakeMediaBackend");
    std::vector<std::vector<wxString>> launched;
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
        launched.push_back(argv);
        return 4242L;
    });
    const int mail = AddMail("x", "");
    for (const char* name : {"song.mp3", "clip.mp4"})
    {
        SCOPED_TRACE(name);
        const int id = AddAttachment(mail, name, "media bytes");
        std::vector<std::string> calls;
        bool withControls = false;
        wxTheApp->CallAfter([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* player = dynamic_cast<MediaPlayerDialog*>(w); player && player->IsModal())
                {
                    calls = wxFakeMediaBackend::Of(player->GetMediaCtrl())->calls;
                    withControls = player->GetControls() != nullptr;
                    player->EndModal(wxID_CANCEL);
                }
        });
        view->OpenAttachment(wxString::Format("dbfs:attachments/%d/%s", id, name));
        ASSERT_FALSE(calls.empty()) << "the player window opened";
        EXPECT_TRUE(withControls);
        const std::string& load = calls.back();
        EXPECT_EQ(load.rfind("Load:" + db->GetTempRoot().utf8_string(), 0), 0u) << load << ": the private copy";
        EXPECT_NE(load.find(name), std::string::npos) << load;
    }
    EXPECT_EQ(questions, 0) << "no warning before sound or film";
    EXPECT_TRUE(launched.empty()) << "no other program";
    SetPlayerBackendName(oldBackend);
}

TEST_F(EmailView, SaveAsksBeforeReplacingAndReportsFailures)
{
    const int mail = AddMail("x", "");
    const int id = AddAttachment(mail, "pic.png", "png bytes");
    const wxString location = wxString::Format("dbfs:attachments/%d/pic.png", id);
    wxGetApp().m_picturesDir = dir.Path() + "Pictures/";
    ASSERT_TRUE(wxFileName::Mkdir(wxGetApp().m_picturesDir, 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(testutil::WriteFile(wxGetApp().m_picturesDir + "pic.png", "old"));
    SignalRecorder signals;

    wxString proposedFolder, proposedName;
    wxString chosen = wxGetApp().m_picturesDir + "pic.png";
    SetSaveTargetChooser([&](const wxString& folder, const wxString& name, const wxString&) {
        proposedFolder = folder;
        proposedName = name;
        return chosen;
    });
    // The taken name is not proposed; choosing it anyway asks, and No keeps the old file.
    int asked = 0;
    SetNoticeHandler([&](const wxString& message, const wxString&, long style, wxWindow*) {
        asked += message == TextOf("FILE_OVERWRITE_QUESTION");
        return (style & wxYES_NO) ? answer : static_cast<int>(wxOK);
    });
    answer = wxNO;
    EXPECT_EQ(view->SaveAttachment(location), "");
    EXPECT_EQ(proposedFolder, wxGetApp().m_picturesDir);
    EXPECT_EQ(proposedName, "pic (2).png");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(testutil::ReadFile(chosen), "old");
    EXPECT_TRUE(signals.folders.empty());

    answer = wxYES;
    EXPECT_EQ(view->SaveAttachment(location), wxGetApp().m_picturesDir);
    EXPECT_EQ(testutil::ReadFile(chosen), "png bytes");
    ASSERT_EQ(signals.folders.size(), 1u);
    EXPECT_EQ(signals.folders[0], wxGetApp().m_picturesDir);

    // A folder that takes no file: an error and no signal.
    ASSERT_TRUE(testutil::WriteFile(dir.Path() + "plainfile", "x"));
    chosen = dir.Path() + "plainfile/pic.png";
    int errors = 0;
    SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
        errors += message == TextOf("EMAIL_ATTACHMENT_SAVE_ERROR");
        return static_cast<int>(wxOK);
    });
    EXPECT_EQ(view->SaveAttachment(location), "");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(signals.folders.size(), 1u);
    SetNoticeHandler(nullptr);
}

TEST_F(EmailView, LinksInTheTextAskThenOpenOrCompose)
{
    const wxString text = "See http://example.org/a?b=1 or write to mailto:bert@example.org?subject=Hi&attachment=/etc/passwd";
    view->SetEmailId(AddMail(text, ""));
    wxTextCtrl* body = view->GetBodyText();
    ASSERT_NE(body, nullptr);
    int notices = 0, noticeAnswer = wxNO;
    SetNoticeHandler([&](const wxString& message, const wxString&, long style, wxWindow*) {
        ++notices;
        EXPECT_TRUE(style & wxYES_NO);
        EXPECT_EQ(message, wxString::Format(TextOf("EMAIL_OPEN_EMAIL"), "bert@example.org"));
        return noticeAnswer;
    });
    const auto click = [&](const wxString& link, wxEventType mouse) {
        const long start = text.Find(link);
        ASSERT_NE(start, wxNOT_FOUND) << link;
        wxMouseEvent press(mouse);
        wxTextUrlEvent event(body->GetId(), press, start, start + static_cast<long>(link.length()));
        event.SetEventObject(body);
        body->GetEventHandler()->ProcessEvent(event);
    };
    const wxString web = "http://example.org/a?b=1";
    const wxString mail = "mailto:bert@example.org?subject=Hi&attachment=/etc/passwd";

    struct Case
    {
        const wxString& link;
        wxEventType mouse;
        int answer;
        int questions, notices;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {web, wxEVT_MOTION, wxYES, 0, 0, {}},                          // hovering opens nothing
        {web, wxEVT_LEFT_DOWN, wxNO, 1, 0, {}},                        // No keeps the view
        {web, wxEVT_LEFT_DOWN, wxYES, 1, 0, {"OpenInBrowser(" + web.ToStdString() + ")"}},
        {mail, wxEVT_LEFT_DOWN, wxNO, 0, 1, {}},
        {mail, wxEVT_LEFT_DOWN, wxYES, 0, 1, {"ComposeEmailFromMailto(receiver=bert@example.org;subject=Hi;)"}},
    };
    for (const Case& c : cases)
    {
        owner->calls.clear();
        questions = notices = 0;
        answer = noticeAnswer = c.answer;
        click(c.link, c.mouse);
        EXPECT_EQ(questions, c.questions) << c.link;
        EXPECT_EQ(notices, c.notices) << c.link;
        EXPECT_EQ(owner->calls, c.calls) << c.link << " answered " << c.answer;
    }

    // "Always open" turns the question off for good.
    SetCheckedQuestion([this](const wxString&, const wxString&, long, const wxString&, const wxString&,
                              const wxString&, bool& checked) {
        ++questions;
        checked = true;
        return static_cast<int>(wxYES);
    });
    questions = 0;
    click(web, wxEVT_LEFT_DOWN);
    click(web, wxEVT_LEFT_DOWN);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(wxGetApp().GetBool(SETTING_EMAIL_WARN_OPEN_URL));
    SetNoticeHandler(nullptr);
}

TEST_F(EmailView, HtmlOnlyShowsOnePageWithTheTextOrTheHtml)
{
    wxGetApp().SetBool(SETTING_EMAIL_DISPLAYHTMLONLY, true, false);
    view->Destroy();
    view = new EmailEditViewPanel(frame, 0, 12);
    view->SetMainWindow(owner.get());
    frame->GetSizer()->Add(view, 1, wxEXPAND);
    frame->Layout();
    EXPECT_EQ(view->GetFixedPageCount(), 1);
    ASSERT_EQ(view->GetNotebook()->GetPageCount(), 1u);

    view->SetEmailId(AddMail("only words", ""));
    EXPECT_TRUE(view->GetBodyText()->IsShown()) << "a mail without HTML shows its text";
    EXPECT_TRUE(view->GetWebView() == nullptr || !view->GetWebView()->IsShown());

    const int html = AddMail("words", "<p>rich words</p>");
    AddAttachment(html, "t.txt", "plain words");
    view->SetEmailId(html);
    ASSERT_NE(view->GetWebView(), nullptr) << "a mail with HTML shows it on the one content page";
    EXPECT_TRUE(view->GetWebView()->IsShown());
    EXPECT_FALSE(view->GetBodyText()->IsShown());
    EXPECT_EQ(view->GetNotebook()->GetPageCount(), 2u) << "the content page and the text attachment";
    EXPECT_EQ(view->GetNotebook()->GetSelection(), 0);
    wxGetApp().SetBool(SETTING_EMAIL_DISPLAYHTMLONLY, false, false);
}

TEST_F(EmailView, ZoomIsStoredAndTheStoredZoomHoldsFromTheStart)
{
    wxGetApp().SetInt(SETTING_EMAIL_VIEW_ZOOM, 150);
    auto* zoomed = new EmailEditViewPanel(frame, 0, 12);
    EXPECT_EQ(zoomed->GetFontSize(), 18);
    EXPECT_EQ(zoomed->GetBodyText()->GetFont().GetPointSize(), 18);
    wxCommandEvent step(EVT_ZOOM_CHANGED);
    step.SetInt(50);
    zoomed->GetEventHandler()->ProcessEvent(step);
    EXPECT_EQ(zoomed->GetFontSize(), 6);
    EXPECT_EQ(wxGetApp().GetInt(SETTING_EMAIL_VIEW_ZOOM), 50);
    zoomed->Destroy();
    wxGetApp().SetInt(SETTING_EMAIL_VIEW_ZOOM, 100);
}

// The link question in the real box: Escape and No open nothing, only Yes opens the page; for a
// link in the text and one in the HTML alike, each clicked as the user does.
TEST_F(EmailView, OnlyYesInTheRealLinkQuestionOpensThePage)
{
    SetCheckedQuestion(nullptr);
    const wxString text = "Look at http://example.org/text today";
    const int plain = AddMail(text, "");
    const int html = AddMail("x", "<html><body><a href=\"http://example.org/html\" style=\"position:fixed;left:0;"
                                  "top:0;width:300px;height:80px;display:block;background:#ccc\">more</a></body></html>");
    const auto clickTextLink = [&] {
        wxTextCtrl* body = view->GetBodyText();
        ASSERT_TRUE(testutil::WaitUntilPlaced(body));
        const wxPoint at = body->PositionToCoords(text.Find("example") + 2);
        ASSERT_NE(at, wxDefaultPosition);
        wxUIActionSimulator sim;
        sim.MouseMove(body->ClientToScreen(at + wxPoint(2, 6)));
        testutil::Settle();
        sim.MouseClick();
        testutil::Settle();
    };
    const auto clickHtmlLink = [&](OnScreenAnswer& box) {
        wxWebView* web = view->GetWebView();
        ASSERT_NE(web, nullptr);
        wxUIActionSimulator sim;
        // A click that lands before the page takes input is made again.
        for (int attempt = 0; attempt < 3 && box.shown == 0; ++attempt)
        {
            sim.MouseMove(web->ClientToScreen(wxPoint(100, 40)));
            testutil::Settle();
            sim.MouseClick();
            testutil::RunEventsUntil([&] { return box.shown > 0; }, 30000);
        }
    };
    const auto pressEscape = testutil::PressEscapeIn;
    const auto clickButton = testutil::ClickButton;
    struct Answer
    {
        const char* what;
        std::function<void(wxDialog*)> act;
        bool opens;
    };
    const Answer answers[] = {{"Escape", pressEscape, false}, {"No", clickButton(wxID_NO), false},
                              {"Yes", clickButton(wxID_YES), true}};
    for (const bool inHtml : {false, true})
    {
        view->SetEmailId(inHtml ? html : plain);
        if (inHtml)
        {
            wxWebView* web = view->GetWebView();
            ASSERT_NE(web, nullptr);
            ASSERT_TRUE(testutil::RunEventsUntil([&] { return !web->IsBusy(); }, 60000));
        }
        for (const Answer& answer : answers)
        {
            SCOPED_TRACE(std::string(inHtml ? "html " : "text ") + answer.what);
            owner->calls.clear();
            OnScreenAnswer box(answer.act);
            if (inHtml)
                clickHtmlLink(box);
            else
                clickTextLink();
            testutil::RunEventsUntil([&] { return box.shown > 0; });
            testutil::Settle();
            EXPECT_EQ(box.shown, 1);
            EXPECT_EQ(box.leftOpen, 0);
            const std::string link = inHtml ? "http://example.org/html" : "http://example.org/text";
            EXPECT_EQ(owner->calls,
                      answer.opens ? std::vector<std::string>{"OpenInBrowser(" + link + ")"} : std::vector<std::string>{});
        }
    }
    EXPECT_TRUE(wxGetApp().GetBool(SETTING_EMAIL_WARN_OPEN_URL)) << "the box was never ticked";
}

// The zoom control of the view and the font-size control of the composer stand at the top right of
// the notebook, above it, and a click on them changes the text.
TEST_F(EmailView, ZoomAndFontSizeControlsShowAtTheNotebooksCornerAndTakeClicks)
{
    wxGetApp().SetInt(SETTING_EMAIL_VIEW_ZOOM, 100);
    auto* composer = new wxFrame(nullptr, wxID_ANY, "composer", wxPoint(0, 0), wxSize(700, 500));
    auto* edit = new EmailEditViewPanel(composer, 1, 12);
    composer->SetSizer(new wxBoxSizer(wxVERTICAL));
    composer->GetSizer()->Add(edit, 1, wxEXPAND);
    struct Case
    {
        EmailEditViewPanel* panel;
        wxWindow* control;
        int plusId;
        int fontSize;
    };
    // The view rebuilt: the stored zoom is read when it is made.
    view->Destroy();
    view = new EmailEditViewPanel(frame, 0, 12);
    view->SetMainWindow(owner.get());
    frame->GetSizer()->Add(view, 1, wxEXPAND);
    frame->Layout();
    view->SetEmailId(AddMail("Some words", ""));
    const Case cases[] = {{view, view->GetZoomPanel(), StickyZoomPanel::PlusId(), 13},
                          {edit, edit->GetFontSizePanel(), StickyFontSizePanel::PlusId(), 14}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.panel == view ? "zoom" : "font size");
        ASSERT_NE(c.control, nullptr);
        wxWindow* top = wxGetTopLevelParent(c.panel);
        top->Show();
        top->Raise();
        ASSERT_TRUE(testutil::WaitUntilShown(top));
        ASSERT_TRUE(testutil::WaitUntilPlaced(c.control));
        const wxRect book = c.panel->GetNotebook()->GetScreenRect();
        const wxRect control = c.control->GetScreenRect();
        EXPECT_EQ(control.GetTopRight(), book.GetTopRight());
        wxWindow* plus = c.control->FindWindow(c.plusId);
        ASSERT_NE(plus, nullptr);
        testutil::ClickCentre(plus);
        EXPECT_EQ(c.panel->GetFontSize(), c.fontSize);
        EXPECT_EQ(c.panel->GetBodyText()->GetFont().GetPointSize(), c.fontSize);
    }
    EXPECT_EQ(wxGetApp().GetInt(SETTING_EMAIL_VIEW_ZOOM), 110);
    testutil::DestroyAndWait(composer);
    wxGetApp().SetInt(SETTING_EMAIL_VIEW_ZOOM, 100);
}

// The composer shows a mail as the view does: it is read from then on.
TEST_F(EmailView, TheComposerMarksTheMailItShowsRead)
{
    auto* edit = new EmailEditViewPanel(frame, 1, 12);
    const int mail = AddMail("Written by me", "");
    ASSERT_EQ(ReadFlag(mail), 0);
    edit->SetEmailId(mail);
    EXPECT_EQ(edit->GetBodyText()->GetValue(), "Written by me");
    EXPECT_EQ(ReadFlag(mail), 1);
    edit->Destroy();
}

// A plain-text mail's words keep their distance from the border of the text.
TEST_F(EmailView, PlainTextStandsClearOfTheBorder)
{
    view->SetEmailId(AddMail("MMMMMMMM\nMMMMMMMM", ""));
    wxTextCtrl* body = view->GetBodyText();
    ASSERT_TRUE(testutil::WaitUntilPlaced(body));
    wxRect ink;
    // Until the control has painted, the screen there may still hold what was before it: the
    // text is waited for where it belongs, and a text that touches the border never gets there.
    testutil::RunEventsUntil([&] {
        ink = InkOnScreen(body);
        return !ink.IsEmpty() && ink.x >= 8 && ink.y >= 8;
    });
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.x, 8) << "the text touches the left border";
    EXPECT_GE(ink.y, 8) << "the text touches the top border";
}

struct AttachmentStrip : EmailView
{
    AttachmentPanel* strip = nullptr;
    void SetUp() override
    {
        EmailView::SetUp();
        strip = new AttachmentPanel(frame);
        frame->GetSizer()->Add(strip, 0, wxEXPAND);
        frame->Layout();
    }
    int Rows() { return Sql(db)->QueryInt("SELECT COUNT(*) FROM attachments", -1); }
};

TEST_F(AttachmentStrip, NewestFirstAndRemovalFollowsTheRow)
{
    const int pdf = AddAttachment(1, "a.pdf", "x");
    const int png = AddAttachment(1, "b.png", "y");
    strip->AddItem("a.pdf", pdf);
    strip->AddItem("b.png", png);
    wxListCtrl* list = strip->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0), "b.png");
    EXPECT_EQ(list->GetItemText(1), "a.pdf");

    // A right-click removes the item under the mouse, not the selected one.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    SetPopupMenuChooser([](wxWindow*, wxMenu&) { return static_cast<int>(wxID_DELETE); });
    wxListEvent click(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
    click.SetEventObject(list);
    click.m_itemIndex = 1;
    list->GetEventHandler()->ProcessEvent(click);
    SetPopupMenuChooser(nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0), "b.png");
    EXPECT_EQ(Rows(), 1);

    // With the database closed the row stays, and so does the item.
    gDB = nullptr;
    wxCommandEvent press(wxEVT_BUTTON, AttachmentPanel::ID_REMOVE);
    press.SetEventObject(strip->GetRemoveButton());
    strip->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(list->GetItemCount(), 1);
    gDB = db;
    EXPECT_EQ(Rows(), 1);

    strip->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(Rows(), 0);
    // Nothing selected any more: only the bell.
    strip->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(list->GetItemCount(), 0);
}

} // namespace
