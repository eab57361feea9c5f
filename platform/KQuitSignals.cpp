#include "KQuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The handler may only do async-signal-safe work: it writes the signal's
// number into a pipe whose other end the event loop watches.
int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnQuitSignal(int iSignal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(iSignal);
    if (g_pipe[1] >= 0) {
        ssize_t r = ::write(g_pipe[1], &byte, 1);
        (void)r; // a full pipe already holds a pending quit
    }
    errno = saved;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}
} // namespace

KQuitSignals::KQuitSignals(QObject* parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    mNotifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &KQuitSignals::ReadPending);
    SetHandler(OnQuitSignal);
}

KQuitSignals::~KQuitSignals()
{
    if (!mNotifier)
        return;
    SetHandler(SIG_DFL);
    delete mNotifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void KQuitSignals::ReadPending()
{
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit SignalQuit(int(byte));
}
