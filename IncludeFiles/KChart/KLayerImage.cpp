/*
 * Makes white 32-bit chart images. On Linux, large ones go in 2 MiB-aligned memory advised for
 * huge pages. It keeps one layer image together with a column-major copy of its pixels. PutBack
 * restores tall narrow rectangles from the columns and the rest row by row through CopyRects, or
 * restores the bands a KInkColumns holds.
 */
#include "KLayerImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include "KInkColumns.h"

namespace {

bool Fits(const QImage& from, const QImage& to)
{
    // Both images must be 32-bit and the same size, because the copies below index both with the
    // same x and y.
    return !from.isNull() && from.size() == to.size() && from.depth() == 32 && to.depth() == 32;
}

} // namespace

QImage KLayerImage::NewImage(QSize size)
{
    QImage image;
#ifdef Q_OS_LINUX
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    const std::size_t bytes = std::size_t(std::max(size.width(), 0)) * 4 * std::size_t(std::max(size.height(), 0));
    void* memory = nullptr;
    if (bytes >= kLargePage && size.width() < (1 << 28)) {
        // Rounded up to whole large pages: 1920 by 1080 needs 8,294,400 bytes and gets 8,388,608.
        // The width limit keeps width * 4, the int line length handed to QImage, in range.
        const std::size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        if (posix_memalign(&memory, kLargePage, whole) == 0) {
            // Only advice: where large pages are off, ordinary ones serve.
            madvise(memory, whole, MADV_HUGEPAGE);
            // The cleanup function frees the block once the last QImage sharing it is gone. If
            // allocation fails, the ordinary image below is made instead, and both kinds are then
            // filled, the aligned block starting uninitialised.
            image = QImage(
                static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
                [](void* p) { std::free(p); }, memory);
        }
    }
#endif
    if (image.isNull())
        image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void KLayerImage::Keep(const QImage& image)
{
    mImage = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int width = mImage.width();
    const int height = mImage.height();
    mColumns.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mImage.constScanLine(y));
        for (int x = 0; x < width; ++x)
            mColumns[std::size_t(x) * std::size_t(height) + std::size_t(y)] = row[x];
    }
}

void KLayerImage::Drop()
{
    mImage = QImage();
    mColumns.clear();
    mColumns.shrink_to_fit();
}

void KLayerImage::PutBack(const QVector<QRect>& rects, QImage& to) const
{
    if (!Fits(mImage, to))
        return;
    const QRect whole = to.rect();
    const int height = mImage.height();
    const qsizetype bytesPerLine = to.bytesPerLine();
    uchar* bits = to.bits();
    QVector<QRect> wide;
    for (const QRect& r : rects) {
        const QRect cut = r & whole;
        // A cut whose height is at most four times its width goes row by row with the others; a 2
        // by 300 grid line goes down the columns instead. An empty cut lands here and copies
        // nothing.
        if (cut.height() <= 4 * cut.width()) {
            wide.append(cut);
            continue;
        }
        for (int y = cut.top(); y <= cut.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
            for (int x = cut.left(); x <= cut.right(); ++x)
                row[x] = mColumns[std::size_t(x) * std::size_t(height) + std::size_t(y)];
        }
    }
    CopyRects(mImage, wide, to);
}

void KLayerImage::CopyRects(const QImage& from, const QVector<QRect>& rects, QImage& to)
{
    if (!Fits(from, to))
        return;
    const QRect whole = to.rect();
    const qsizetype bytesPerLine = to.bytesPerLine();
    const qsizetype sourceBytesPerLine = from.bytesPerLine();
    uchar* bits = to.bits();
    const uchar* source = from.constBits();
    for (const QRect& r : rects) {
        const QRect cut = r & whole;
        const std::size_t bytes = std::size_t(std::max(cut.width(), 0)) * 4;
        for (int y = cut.top(); y <= cut.bottom() && bytes > 0; ++y)
            std::memcpy(bits + y * bytesPerLine + cut.left() * 4, source + y * sourceBytesPerLine + cut.left() * 4,
                        bytes);
    }
}

void KLayerImage::PutBack(const KInkColumns& ink, QImage& to) const
{
    if (Fits(mImage, to))
        ink.CopyInk(mImage, to);
}
