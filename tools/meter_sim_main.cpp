// meter-sim: a simulated power meter on a pseudo-terminal.
// Prints the slave's path, answers requests until SIGINT or SIGTERM.
#include "MeterSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

QTextStream& Err()
{
    static QTextStream s(stderr);
    return s;
}

// Fail: Writes the message with the program's prefix and returns 2, which main returns as the exit
// status for every argument or setup error.
int Fail(const QString& text)
{
    Err() << "meter-sim: " << text << Qt::endl;
    return 2;
}

// Makes `link` a symbolic link to `target`. An existing symbolic link is
// replaced; anything else at that path is left alone.
bool MakeLink(const QString& link, const QString& target, QString* err)
{
    // The encoded name is made once and used by both the unlink and the symlink below.
    const QByteArray l = QFile::encodeName(link);
    QFileInfo info(link);
    // isSymLink is checked before exists because a dangling link reports exists() as false; this
    // order still replaces a dangling link instead of failing at symlink.
    if (info.isSymLink()) {
        if (::unlink(l.constData()) != 0) {
            *err = QStringLiteral("cannot replace %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    } else if (info.exists()) {
        *err = QStringLiteral("%1 exists and is not a symbolic link").arg(link);
        return false;
    }
    // If something appears at the path between the unlink and this call, symlink fails and the
    // errno text is reported.
    if (::symlink(QFile::encodeName(target).constData(), l.constData()) != 0) {
        *err = QStringLiteral("cannot link %1: %2").arg(link, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// ReadNumber: Leaves *v untouched when the option is absent, so the caller's default survives. It
// returns false only for a value that was given but does not parse, such as "--voltage abc".
bool ReadNumber(const QCommandLineParser& p, const QCommandLineOption& o, double* v)
{
    if (!p.isSet(o))
        return true;
    bool ok = false;
    *v = p.value(o).toDouble(&ok);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meter-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A simulated power meter on a pseudo-terminal. Prints the slave's path\n"
        "(open it at 9600 or 19200 baud, 8N1) and answers until SIGINT or SIGTERM."));
    p.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Also make <path> a symbolic link to the slave (removed at exit)."), QStringLiteral("path"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("steady (default), ramp or trigger."), QStringLiteral("mode"), QStringLiteral("steady"));
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("Protocol type 1 to 4: the scaling of current and power (default 1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption volt(QStringLiteral("voltage"), QStringLiteral("Voltage in V (default 220)."), QStringLiteral("V"));
    const QCommandLineOption curr(QStringLiteral("current"), QStringLiteral("Current in mA (default 500); the peak of a ramp, the high level of a trigger."), QStringLiteral("mA"));
    const QCommandLineOption pf(QStringLiteral("pf"), QStringLiteral("Power factor (default 1)."), QStringLiteral("pf"));
    const QCommandLineOption freq(QStringLiteral("freq"), QStringLiteral("Frequency in Hz (default 50)."), QStringLiteral("Hz"));
    const QCommandLineOption power(QStringLiteral("power"), QStringLiteral("Active power in W (default voltage x current x power factor)."), QStringLiteral("W"));
    const QCommandLineOption steps(QStringLiteral("steps"), QStringLiteral("ramp: answers from 0 up to the current (default 20), then again."), QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption idle(QStringLiteral("idle"), QStringLiteral("trigger: answers with current 0 (default 5)."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption high(QStringLiteral("high"), QStringLiteral("trigger: answers with the current (default 5)."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption onlyBaud(QStringLiteral("only-baud"), QStringLiteral("Answer only while the port is set to this baud rate."), QStringLiteral("baud"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Wait this long before every answer."), QStringLiteral("ms"));
    p.addOptions({link, mode, type, volt, curr, pf, freq, power, steps, idle, high, onlyBaud, delay});
    // process handles --help and unknown options itself and ends the program there.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    bool ok = false;
    // --type has the default "1", so value() gives "1" when the option is absent.
    const int protocol = p.value(type).toInt(&ok);
    if (!ok || protocol < 1 || protocol > 4)
        return Fail(QStringLiteral("--type must be 1, 2, 3 or 4"));
    double volts = 220, milliamps = 500, factor = 1, hertz = 50, watts = 0;
    if (!ReadNumber(p, volt, &volts) || !ReadNumber(p, curr, &milliamps) || !ReadNumber(p, pf, &factor)
        || !ReadNumber(p, freq, &hertz))
        return Fail(QStringLiteral("--voltage, --current, --pf and --freq take numbers"));
    // The default power is computed after the other numbers are read, so it follows them: 220 V ×
    // 500 mA / 1000 × 1 gives 110 W. ReadNumber then replaces it only when --power is given.
    watts = volts * milliamps / 1000.0 * factor;
    if (!ReadNumber(p, power, &watts))
        return Fail(QStringLiteral("--power takes a number"));
    // The voltage is passed multiplied by 1000 (220 V becomes 220000), while the current stays in
    // mA as typed.
    const MeterSim::Reading reading{volts * 1000.0, milliamps, watts, factor, hertz};

    MeterSim sim;
    const QString m = p.value(mode);
    int n1 = 0, n2 = 0;
    if (m == QLatin1String("steady")) {
        sim.SetReading(reading, protocol);
    } else if (m == QLatin1String("ramp")) {
        // --steps defaults to "20"; 0, a negative number or text is refused.
        n1 = p.value(steps).toInt(&ok);
        if (!ok || n1 < 1)
            return Fail(QStringLiteral("--steps must be at least 1"));
        sim.SetScript(MeterSim::Ramp(reading, n1, protocol));
    } else if (m == QLatin1String("trigger")) {
        bool ok2 = false;
        n1 = p.value(idle).toInt(&ok);
        n2 = p.value(high).toInt(&ok2);
        // --idle may be 0, which leaves out the zero-current answers, but --high must give at
        // least one answer at the current.
        if (!ok || !ok2 || n1 < 0 || n2 < 1)
            return Fail(QStringLiteral("--idle must be 0 or more and --high at least 1"));
        sim.SetScript(MeterSim::Trigger(reading, n1, n2, protocol));
    } else {
        return Fail(QStringLiteral("--mode must be steady, ramp or trigger"));
    }
    // --only-baud has no default, so it is applied only when given; 0, a negative number or text
    // is refused.
    if (p.isSet(onlyBaud)) {
        const int baud = p.value(onlyBaud).toInt(&ok);
        if (!ok || baud <= 0)
            return Fail(QStringLiteral("--only-baud takes a baud rate"));
        sim.AnswerOnlyAtBaud(baud);
    }
    if (p.isSet(delay)) {
        // A default Behaviour with only delayMs changed becomes the behaviour for every answer.
        MeterSim::Behaviour b;
        b.delayMs = p.value(delay).toInt(&ok);
        if (!ok || b.delayMs < 0)
            return Fail(QStringLiteral("--delay takes milliseconds"));
        sim.SetDefaultBehaviour(b);
    }

    // SIGINT and SIGTERM are taken by sigwait below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before Start so that any thread created afterwards inherits it. The two
    // signals then stay pending for sigwait instead of ending the process or reaching another
    // thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QString err;
    if (!sim.Start(&err))
        return Fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(err));
    const QString slave = sim.SlavePath();
    // The link path is made absolute once, so creation, the stderr report and the removal at exit
    // all use the same path.
    const QString linkPath = p.isSet(link) ? QFileInfo(p.value(link)).absoluteFilePath() : QString();
    if (!linkPath.isEmpty() && !MakeLink(linkPath, slave, &err))
        return Fail(err);

    QTextStream out(stdout);
    // stdout carries only the slave's path, on a line of its own, so a script can read it;
    // everything else goes to stderr.
    out << slave << Qt::endl;
    Err() << "meter-sim: " << m << ", protocol type " << protocol << ", " << volts << " V, " << milliamps
          << " mA, " << watts << " W, PF " << factor << ", " << hertz << " Hz"
          << (linkPath.isEmpty() ? QString() : QStringLiteral("; link ") + linkPath) << Qt::endl;

    int sig = 0;
    // Blocks until SIGINT or SIGTERM arrives; which one it was is not used.
    sigwait(&stopSignals, &sig);

    sim.Unplug();
    // The link is removed only if it is still a symbolic link to this slave, so anything put at
    // that path meanwhile is left alone.
    if (!linkPath.isEmpty() && QFileInfo(linkPath).isSymLink() && QFile::symLinkTarget(linkPath) == slave)
        ::unlink(QFile::encodeName(linkPath).constData());
    // The counts are read after Unplug.
    Err() << "meter-sim: " << sim.Requests() << " requests, " << sim.Answers() << " answers" << Qt::endl;
    return 0;
}
