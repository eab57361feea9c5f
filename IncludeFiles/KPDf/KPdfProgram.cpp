#include "KPdfProgram.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The caller's environment with the given variables added or replaced.
std::vector<std::string> Environment(const QStringList& changes)
{
    std::vector<std::string> names;
    std::vector<std::string> result;
    for (const QString& change : changes)
        names.push_back(change.left(change.indexOf(QLatin1Char('=')) + 1).toStdString());
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        bool bReplaced = false;
        for (const std::string& name : names)
            bReplaced = bReplaced || text.compare(0, name.size(), name) == 0;
        if (!bReplaced)
            result.push_back(text);
    }
    for (const QString& change : changes)
        result.push_back(QFile::encodeName(change).toStdString());
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

QString ErrorText(int iErr)
{
    return QString::fromLocal8Bit(std::strerror(iErr));
}

} // namespace

KPdfProgram::~KPdfProgram()
{
    Kill();
    if (miOutput >= 0)
        ::close(miOutput);
}

bool KPdfProgram::Start(const QString& strProgram, const QStringList& args, const QStringList& environment,
                        QString& strErr)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        strErr = ErrorText(errno);
        return false;
    }
    std::vector<std::string> argTexts{QFile::encodeName(strProgram).toStdString()};
    for (const QString& arg : args)
        argTexts.push_back(arg.toUtf8().toStdString());
    std::vector<std::string> envTexts = Environment(environment);
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<char*> envp = Pointers(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The program starts with every signal as a new program has it.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A session of its own, and so a scheduling group of its own where the
    // kernel groups by session (autogroup): the program's load does not
    // take from the share of the window's group, nor the load of the
    // window's session from the program's.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int result = strProgram.contains(QLatin1Char('/'))
                           ? ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data())
                           : ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (result != 0) {
        ::close(pipeFds[0]);
        strErr = ErrorText(result);
        return false;
    }
    // Read without ever waiting in read() itself.
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    mPid = pid;
    miOutput = pipeFds[0];
    mbReaped = false;
    mbExited = false;
    miExitCode = -1;
    return true;
}

bool KPdfProgram::Read(QByteArray& out, int iWaitMs)
{
    if (miOutput < 0) {
        Reap(true);
        return false;
    }
    pollfd fd{miOutput, POLLIN, 0};
    if (::poll(&fd, 1, iWaitMs) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(miOutput, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, int(n));
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
    } else {
        // Nothing came: the program may have ended while something it
        // started still holds its output open.
        Reap(false);
        if (!mbReaped)
            return true;
    }
    // The end of its output.
    ::close(miOutput);
    miOutput = -1;
    Reap(true);
    return false;
}

void KPdfProgram::Kill()
{
    if (mbReaped)
        return;
    ::kill(mPid, SIGKILL);
    Reap(true);
}

void KPdfProgram::Reap(bool bWait)
{
    if (mbReaped)
        return;
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(mPid, &status, bWait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return;
    mbReaped = true;
    mbExited = done == mPid && WIFEXITED(status);
    miExitCode = mbExited ? WEXITSTATUS(status) : -1;
}
