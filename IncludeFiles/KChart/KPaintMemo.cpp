/*
 * Memoises paintings onto an image: for each key it keeps pairs of the pixels under a rectangle
 * before painting and after it. Recall replays a stored result when the current pixels match a
 * stored before state; otherwise it reads them. The caller then paints and calls Note, which pairs
 * those pixels with the painted ones, so Note must follow a missed Recall on the same rectangle.
 */
#include "KPaintMemo.h"

#include <QPainter>
#include <cstring>
#include <utility>

uint qHash(const KPaintMemo::Key& key, uint seed)
{
    return qHash(key.text, seed) ^ uint(key.kind * 31 + key.a * 131 + key.b * 1031 + key.size.width() * 7919
                                        + key.size.height() * 104729 + key.format);
}

QImage* KPaintMemo::Target(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    // Only direct painting onto a 32-bit image, with no clip, transform, opacity or other
    // composition mode, lets the stored before and after pixels stand for the painting; any other
    // case gets no memo.
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    QImage* image = static_cast<QImage*>(device);
    if (image->depth() != 32 || painter.hasClipping() || painter.transform().type() != QTransform::TxNone
        || painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return image;
}

void KPaintMemo::Read(const QImage& image, const QRect& rect, std::vector<QRgb>& pixels)
{
    const int width = rect.width();
    // The rectangle must lie within the image: rows are copied without cutting, packed width
    // pixels apart.
    pixels.resize(std::size_t(width) * std::size_t(rect.height()));
    QRgb* to = pixels.data();
    const uchar* bits = image.constBits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (int y = rect.top(); y <= rect.bottom(); ++y, to += width)
        std::memcpy(to, reinterpret_cast<const QRgb*>(bits + y * bytesPerLine) + rect.left(), std::size_t(width) * 4);
}

bool KPaintMemo::Recall(const Key& key, QImage& image, const QRect& rect)
{
    const auto it = mSeen.find(key);
    if (it != mSeen.end()) {
        // The image is being painted on: its own painter made it the only
        // holder of its pixels, so this writes where the painter paints.
        uchar* bits = image.bits();
        const qsizetype bytesPerLine = image.bytesPerLine();
        const int width = rect.width();
        const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine) + rect.left(); };
        QVector<Seen>& grounds = it.value();
        const std::size_t bytes = std::size_t(width) * 4;
        for (int i = 0; i < grounds.size(); ++i) {
            const QRgb* under = grounds[i].under.data();
            bool same = true;
            // A ground matches only when every row equals what was under the stored painting.
            for (int y = rect.top(); y <= rect.bottom() && same; ++y, under += width)
                same = std::memcmp(row(y), under, bytes) == 0;
            if (!same)
                continue;
            const QRgb* over = grounds[i].over.data();
            for (int y = rect.top(); y <= rect.bottom(); ++y, over += width)
                std::memcpy(row(y), over, bytes);
            // The ground met last is looked at first next time.
            if (i > 0)
                std::swap(grounds[i], grounds[i - 1]);
            return true;
        }
    }
    Read(image, rect, mUnder);
    return false;
}

void KPaintMemo::Note(const Key& key, const QImage& image, const QRect& rect)
{
    // When the whole memo holds kMaxSeen pairs it is emptied. A key at kMaxGrounds loses its last
    // pair, where the forward moves of hits leave the ground met least lately.
    if (mCount >= kMaxSeen) {
        mSeen.clear();
        mCount = 0;
    }
    QVector<Seen>& grounds = mSeen[key];
    if (grounds.size() >= kMaxGrounds) {
        grounds.removeLast();
        --mCount;
    }
    Seen seen;
    seen.under = mUnder;
    Read(image, rect, seen.over);
    grounds.append(std::move(seen));
    ++mCount;
}
