#pragma once
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <unordered_map>

// How many log lines the pages may cause: each page at most kPageLines in a
// second, all pages together at most kAllLines, so that a page sending junk
// cannot fill the log and rotate the lines that matter out of it. A line past
// the bound is not written but counted; once a second is over, the counts go
// into one line of their own.
//
// Admit may be called on any thread (the server's workers, the window's);
// the counts are written on the thread this object lives in, once its event
// loop runs.
class PageLogLimit : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageLines = 10;
    static constexpr int kAllLines = 50;
    static constexpr qint64 kSecondMs = 1000;
    // Pages named in the line of counts; the others are counted together.
    static constexpr int kPagesNamed = 8;

    // Milliseconds on a steady clock; tests step their own.
    using Clock = std::function<qint64()>;

    explicit PageLogLimit(Clock clock = Clock(), QObject* parent = nullptr);
    // Counts not written yet are written now.
    ~PageLogLimit() override;

    // True when a line that the page `page` caused may be written now;
    // otherwise it is counted.
    bool Admit(quint64 page);
    // The line of the counts held (empty when none), which are cleared.
    QString TakeCounts();

private:
    struct Second
    {
        qint64 startMs = 0;
        bool started = false;
        int lines = 0;
        qint64 dropped = 0;
    };
    // Begins a new second when the last one is over.
    void Roll(Second& s, qint64 now) const;
    void WriteCounts();

    Clock mClock;
    std::mutex mMutex;
    std::unordered_map<quint64, Second> mPages;
    Second mAll;
    // Pages remembered at least, before the quiet ones are forgotten.
    static constexpr size_t kPagesKept = 256;
    size_t mPruneAt = kPagesKept;
    bool mbWriteAsked = false;
    QTimer mTimer;
};
