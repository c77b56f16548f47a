#pragma once
// The program-wide signal bus: a part of the program announces that something changed (a code,
// an id and a text) without knowing who cares; receivers subscribe to codes.
//
// Emitting calls the receivers on the emitting thread. Codes emitted from worker threads
// (SIGNAL_RADIO_LIST_UPDATED, SIGNAL_TV_LIST_UPDATED, SIGNAL_ATTACHMENT_CRCS_FILLED) reach receivers off the GUI thread: such
// receivers touch no window there and defer their work with CallAfter.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

enum SignalCode
{
    SIGNAL_BOOKMARKS_CHANGED = 1,       // -1, empty
    SIGNAL_MEDIA_FILES_CHANGED = 2,     // -1, the folder
    SIGNAL_CHANNEL_PLAYING = 3,         // row id of the station, empty
    SIGNAL_RADIO_LIST_UPDATED = 4,      // -1, empty; from a worker thread
    SIGNAL_TV_CHANNEL_SELECTED = 5,     // row id of the station, empty
    SIGNAL_TV_LIST_UPDATED = 6,         // -1, empty; from a worker thread
    SIGNAL_EXTAPPS_CHANGED = 7,         // -1, empty
    SIGNAL_EMAIL_OPTIONS_CHANGED = 8,   // -1, empty
    SIGNAL_BROWSER_OPTIONS_CHANGED = 9, // -1, empty
    SIGNAL_SETTING_CHANGED = 10,        // the setting's id, empty
    SIGNAL_ATTACHMENT_CRCS_FILLED = 11, // -1, empty; from a worker thread
};

// Base of every receiver. Its destructor disconnects it from every code. A receiver that may
// be called from a worker thread disconnects at the start of its own destructor, so that no
// call can still be running in it while its members are being destroyed.
class SignalReceiver
{
public:
    SignalReceiver() = default;
    SignalReceiver(const SignalReceiver&) = delete;
    SignalReceiver& operator=(const SignalReceiver&) = delete;
    virtual ~SignalReceiver();
    virtual bool OnSignal(const int& code, int id, const wxString& text) = 0;
};

// Marks the classes that emit signals; emitting does not require it.
class SignalEmitter
{
};

class SignalBus
{
public:
    static SignalBus& Get();

    // Appends the receiver to the code's list; a receiver connected twice is called twice.
    bool Connect(const int& code, SignalReceiver* receiver);
    // Calls the receivers of the code in connection order on this thread. A receiver that is
    // disconnected (or destroyed) while the signal is being delivered is not called afterwards.
    bool Emit(const int& code, int id, const wxString& text);
    // Removes every connection of the receiver. When another thread is calling it right now,
    // waits until that call has returned, so the receiver can be destroyed safely afterwards.
    bool Disconnect(SignalReceiver* receiver);

    // Number of connections of a code (for diagnostics and tests).
    size_t GetCount(int code) const;

private:
    SignalBus() = default;

    struct Connection
    {
        SignalReceiver* receiver;
        uint64_t serial; // tells a connection apart from a later one at the same address
    };
    struct ActiveCall
    {
        SignalReceiver* receiver;
        std::thread::id thread;
    };

    bool IsConnected(int code, const Connection& c) const;
    bool CalledElsewhere(SignalReceiver* receiver) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_callEnded;
    std::map<int, std::vector<Connection>> m_lists;
    std::vector<ActiveCall> m_active;
    uint64_t m_nextSerial = 1;
};
