/*
 * A mutex guards a queue of (image, path) pairs that one worker thread, started by the first Add,
 * drains in order. Busy and Failed read the shared state under the same lock.
 */
#include "ReportImages.h"

#include <QFile>

ReportImages::~ReportImages()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbStop = true;
        // Images still queued are dropped, and Run returns at its next wake-up.
        mQueue.clear();
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

bool ReportImages::Add(const QImage& image, const QString& strPath)
{
    // Created (or emptied) here: a place that cannot take it fails now.
    QFile file(strPath);
    if (image.isNull() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.emplace_back(image, strPath);
    }
    if (!mThread.joinable())
        mThread = std::thread([this] { Run(); });
    mWake.notify_one();
    return true;
}

bool ReportImages::Busy() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // miWriting counts the image already taken off the queue but still being saved.
    return !mQueue.empty() || miWriting > 0;
}

bool ReportImages::Failed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mbFailed;
}

void ReportImages::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mbStop || !mQueue.empty(); });
        if (mbStop)
            return;
        const std::pair<QImage, QString> next = std::move(mQueue.front());
        mQueue.pop_front();
        ++miWriting;
        // Unlocked while encoding, so Add and Busy never wait on a save.
        lock.unlock();
        const bool bSaved = next.first.save(next.second, "PNG");
        lock.lock();
        --miWriting;
        // Sticky: one failed save keeps Failed true.
        mbFailed = mbFailed || !bSaved;
    }
}
