#pragma once
#include <QObject>

class QSocketNotifier;

// The termination signals a desktop session or a terminal sends (SIGTERM,
// SIGINT, SIGHUP), turned into a Qt signal on the thread that made this
// object, so the program can end in order instead of being cut off. One
// instance at a time; its destructor puts the default handlers back.
class KQuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit KQuitSignals(QObject* parent = nullptr);
    ~KQuitSignals() override;
    // False when the handlers could not be installed (the signals then keep
    // their default action).
    bool IsActive() const { return mNotifier != nullptr; }

signals:
    void SignalQuit(int iSignal);

private:
    void ReadPending();

    QSocketNotifier* mNotifier = nullptr;
};
