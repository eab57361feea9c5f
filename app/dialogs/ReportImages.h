#pragma once
#include <QImage>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// The report's chart images saved as PNG files off the window's thread:
// encoding an image of 1000 x 300 pixels takes tens of milliseconds, which
// the window would otherwise wait. Each file is created at once by Add (so a
// file that cannot be made is known at once); its picture is encoded and
// written behind, in the order given. The files are written when Busy turns
// false; the destructor waits for the one being written and drops the rest.
class ReportImages
{
public:
    ReportImages() = default;
    ReportImages(const ReportImages&) = delete;
    ReportImages& operator=(const ReportImages&) = delete;
    ~ReportImages();

    // False when the file cannot be created; nothing is queued then.
    bool Add(const QImage& image, const QString& strPath);
    // Images not yet written.
    bool Busy() const;
    // An image that could not be written whole (once none is Busy).
    bool Failed() const;

private:
    void Run();

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::pair<QImage, QString>> mQueue;
    int miWriting = 0;
    bool mbFailed = false;
    bool mbStop = false;
    std::thread mThread; // started with the first image
};
