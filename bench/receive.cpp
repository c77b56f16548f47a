// Receiving from Dovecot on loopback: 10,000 generated mails, 10% of them with an attachment of
// 100 KB to 2 MB. Our receive into a new database against mpop fetching the same maildrop
// into a Maildir (--keep=on), in the same run; both rates are printed. Goal: ours at least
// mpop's (ratio at most 1.0). Needs root (Dovecot) and mpop; an optional argument sets the
// number of mails.
//   build/bench/receive [mails]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <wx/base64.h>
#include <wx/init.h>

#include "app/threads.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "email/emailreceive.h"
#include "support/dovecot.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Generate(int i, std::mt19937& random, size_t* bytes)
{
    std::string m = "From: Sender <sender@example.org>\r\nTo: bert@example.org\r\nSubject: Message " +
                    std::to_string(i) + "\r\nDate: Tue, 03 Mar 2026 10:20:30 +0000\r\nMIME-Version: 1.0\r\n";
    const std::string text = "Text of message " + std::to_string(i) + "\r\n" + std::string(1500, 't') + "\r\n";
    if (i % 10 != 0)
        m += "Content-Type: text/plain\r\n\r\n" + text;
    else
    {
        std::string data(100 * 1024 + random() % (1948 * 1024), '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        const std::string encoded(wxBase64Encode(data.data(), data.size()).utf8_str());
        m += "Content-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n--xx\r\nContent-Type: text/plain\r\n\r\n" + text +
             "--xx\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a" +
             std::to_string(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        for (size_t p = 0; p < encoded.size(); p += 76)
            m += encoded.substr(p, 76) + "\r\n";
        m += "--xx--\r\n";
    }
    *bytes += m.size();
    return m;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    const int mails = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    testutil::Dovecot server(false);
    if (!server.Running())
    {
        std::fprintf(stderr, "receive: Dovecot did not start (root needed)\n%s", server.Log().c_str());
        return 1;
    }
    std::mt19937 random(7);
    size_t bytes = 0;
    for (int i = 0; i < mails; ++i)
        server.Deliver("m" + std::to_string(i), Generate(i, random, &bytes));
    std::printf("receive: %d mails, %.1f MB on the server\n", mails, bytes / 1e6);

    testutil::TempDir dir;
    // mpop into a Maildir, keeping the mail on the server.
    const std::string maildir = std::string(dir.File("maildir").utf8_str());
    for (const char* sub : {"/new", "/cur", "/tmp"})
        wxFileName::Mkdir(wxString::FromUTF8(maildir + sub), 0700, wxPATH_MKDIR_FULL);
    const std::string conf = std::string(dir.File("mpoprc").utf8_str());
    std::ofstream(conf) << "account default\nhost 127.0.0.1\nport " << server.Port()
                        << "\nuser bert\npassword secret\nauth user\ntls off\nkeep on\ndelivery maildir " << maildir
                        << "\nuidls_file " << std::string(dir.File("uidls").utf8_str()) << "\n";
    chmod(conf.c_str(), 0600);
    auto start = Clock::now();
    const int mpop = std::system(("mpop -q -C " + conf + " >/dev/null 2>&1").c_str());
    const double theirs = Seconds(start);
    if (mpop != 0)
    {
        std::fprintf(stderr, "receive: mpop failed (%d); is it installed?\n", mpop);
        return 1;
    }

    // Ours into a new database.
    DB db(dir.File("mail.db"), SchemaDefaults());
    gDB = &db;
    Pop3Snapshot snapshot;
    snapshot.account.host = "127.0.0.1";
    snapshot.account.user = "bert";
    snapshot.account.password = "secret";
    snapshot.account.port = server.Port();
    snapshot.accountId = EmailAccountId("127.0.0.1", "bert");
    snapshot.spoolDir = dir.File("spool");
    EmailThreadStatus status;
    start = Clock::now();
    auto* thread = new EmailReceiveThread(&status, wxString(), snapshot);
    if (!thread->Start())
        return 1;
    while (!status.IsFinal() || ThreadManager::Get().IsRunning("EmailReceiveThread"))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double ours = Seconds(start);
    const int stored = db.QueryInt("SELECT COUNT(*) FROM emails", -1);
    gDB = nullptr;

    std::printf("ours: %d stored, %.2f s, %.0f mails/s, %.1f MB/s\n", stored, ours, mails / ours, bytes / 1e6 / ours);
    std::printf("mpop: %.2f s, %.0f mails/s, %.1f MB/s\n", theirs, mails / theirs, bytes / 1e6 / theirs);
    std::printf("ratio ours/mpop time: %.2f (goal: at most 1.0)\n", ours / theirs);
    return status.status.load() == 2 && stored == mails ? 0 : 1;
}
