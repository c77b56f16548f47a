/*
 * Tells the program that its session is ending, from three sources: termination signals, logind's
 * shutdown notice and a lost X connection. Signals pass through a pipe, so that the end handler
 * runs in the main loop and not in signal context; the logind notice arrives there too. Both share
 * one handler and the ending flag. The lost-display handler is separate and runs just before the
 * process exits. Starting a watch first undoes the previous one.
 */
#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// OnSignal writes to [1] and the main loop reads [0]; -1 means closed.
int g_pipe[2] = {-1, -1};
guint g_pipeSource = 0;
GDBusConnection* g_systemBus = nullptr;
guint g_logindSubscription = 0;
GCancellable* g_busCancel = nullptr;
guint g_busAsk = 0;
int g_delayLock = -1; // logind waits for us while we hold it; it goes with the process
bool g_ending = false;  // an end was announced (GUI thread)

std::function<void(int)>& EndHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

std::function<void()>& LostHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Runs in signal context, so it does no more than write one byte. errno is put back because the
// interrupted code may be about to read it.
void OnSignal(int signo)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    if (g_pipe[1] >= 0)
        (void)::write(g_pipe[1], &byte, 1);
    errno = saved;
}

gboolean OnPipeReadable(gint fd, GIOCondition, gpointer)
{
    unsigned char bytes[16];
    ssize_t n;
    // Reads until the non-blocking pipe is empty. Each byte is a signal number, so SIGTERM reaches
    // the handler as 15.
    while ((n = ::read(fd, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
        {
            g_ending = true;
            if (EndHandler())
                EndHandler()(bytes[i]);
        }
    return G_SOURCE_CONTINUE;
}

void OnPrepareForShutdown(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer)
{
    gboolean starting = FALSE;
    g_variant_get(parameters, "(b)", &starting);
    // logind sends false when a shutdown is called off or over; an end once announced stays
    // announced.
    g_ending = g_ending || starting;
    if (starting && EndHandler())
        EndHandler()(0);
}

void OnInhibited(GObject* source, GAsyncResult* result, gpointer)
{
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, nullptr);
    if (reply && fds)
    {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        // The list hands out a duplicate, which outlives the unref below. A lock already held from
        // an earlier watch is kept, and the new one closes with the list.
        if (g_delayLock < 0)
            g_delayLock = g_unix_fd_list_get(fds, index, nullptr);
    }
    if (reply)
        g_variant_unref(reply);
    if (fds)
        g_object_unref(fds);
}

void OnSystemBus(GObject*, GAsyncResult* result, gpointer)
{
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return; // no system bus (a container, a test): signals still end the session
    // An empty handler means that watching stopped while the bus was being fetched, so the
    // reference is given back.
    if (!EndHandler())
    {
        g_object_unref(bus);
        return;
    }
    g_systemBus = bus;
    g_logindSubscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForShutdown",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForShutdown, nullptr, nullptr);
    // A delay lock gives the shut-down's notice time to save before the system goes down.
    g_dbus_connection_call_with_unix_fd_list(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "shutdown", "Lumora", "Saving settings and the backup", "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, g_busCancel, OnInhibited, nullptr);
}

// Xlib ends the process itself if this handler returns. _exit runs no exit handlers or static
// destructors, so the stdio buffers are flushed by hand first.
int OnXIOError(Display*)
{
    if (LostHandler())
        LostHandler()();
    std::fflush(nullptr);
    ::_exit(1);
}

} // namespace

void WatchSessionEnd(std::function<void(int)> onEnd)
{
    StopWatchingSessionEnd();
    g_ending = false;
    EndHandler() = std::move(onEnd);
    // Non-blocking on both ends: a full pipe must not hang the signal handler, nor an empty one
    // the main loop. On failure neither signals nor logind are watched.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_pipeSource = g_unix_fd_add(g_pipe[0], G_IO_IN, OnPipeReadable, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &sa, nullptr);
    g_busCancel = g_cancellable_new();
    // GIO's first use of D-Bus sets up its machinery for some milliseconds; the logind
    // notice is only ever handled by the main loop anyway, so the bus is asked for from there.
    g_busAsk = g_idle_add(
        [](gpointer) -> gboolean {
            g_busAsk = 0;
            g_bus_get(G_BUS_TYPE_SYSTEM, g_busCancel, OnSystemBus, nullptr);
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

void StopWatchingSessionEnd()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // An open pipe shows that the handlers were installed. They are reset before the pipe closes,
    // so that OnSignal cannot write to a closed or reused descriptor.
    if (g_pipe[0] >= 0)
        for (int s : kSignals)
            sigaction(s, &sa, nullptr);
    if (g_pipeSource)
        g_source_remove(g_pipeSource);
    g_pipeSource = 0;
    for (int& fd : g_pipe)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (g_busAsk)
        g_source_remove(g_busAsk);
    g_busAsk = 0;
    if (g_busCancel)
    {
        // A bus or Inhibit request still under way then finishes with an error, and its callback
        // finds no result to use.
        g_cancellable_cancel(g_busCancel);
        g_object_unref(g_busCancel);
        g_busCancel = nullptr;
    }
    if (g_systemBus)
    {
        g_dbus_connection_signal_unsubscribe(g_systemBus, g_logindSubscription);
        g_object_unref(g_systemBus);
        g_systemBus = nullptr;
        g_logindSubscription = 0;
    }
    EndHandler() = nullptr;
}

void SetDisplayLostHandler(std::function<void()> onLost)
{
    LostHandler() = std::move(onLost);
    XSetIOErrorHandler(OnXIOError);
}

bool SessionEnding()
{
    // Stopping the watch leaves this set; a new WatchSessionEnd clears it.
    return g_ending;
}

} // namespace platform
