#include "KLayerImage.h"

#include <cstring>

#include "KInkColumns.h"

namespace {

bool Fits(const QImage& from, const QImage& to)
{
    return !from.isNull() && from.size() == to.size() && from.depth() == 32 && to.depth() == 32;
}

} // namespace

void KLayerImage::Keep(const QImage& image)
{
    mImage = image.copy();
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
    const qsizetype sourceBytesPerLine = mImage.bytesPerLine();
    uchar* bits = to.bits();
    const uchar* source = mImage.constBits();
    for (const QRect& r : rects) {
        const QRect cut = r & whole;
        if (cut.isEmpty())
            continue;
        if (cut.height() > 4 * cut.width()) {
            for (int y = cut.top(); y <= cut.bottom(); ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
                for (int x = cut.left(); x <= cut.right(); ++x)
                    row[x] = mColumns[std::size_t(x) * std::size_t(height) + std::size_t(y)];
            }
        } else {
            const std::size_t bytes = std::size_t(cut.width()) * 4;
            for (int y = cut.top(); y <= cut.bottom(); ++y)
                std::memcpy(bits + y * bytesPerLine + cut.left() * 4, source + y * sourceBytesPerLine + cut.left() * 4,
                            bytes);
        }
    }
}

void KLayerImage::PutBack(const KInkColumns& ink, QImage& to) const
{
    if (Fits(mImage, to))
        ink.CopyInk(mImage, to);
}
