#pragma once
#include <QImage>
#include <QRect>
#include <QVector>
#include <vector>

class KInkColumns;

// A layer of a chart's picture kept to be put back where the layers above
// it inked. Rows come from the image; tall narrow rectangles (the grid lines
// of a time axis that moves) from a copy of it kept column by column: an
// image read row after row down one column takes a cache miss at every
// row, a column of the copy is one run of memory.
class KLayerImage
{
public:
    // Keeps a copy of the image (32-bit).
    void Keep(const QImage& image);
    void Drop();
    bool IsNull() const { return mImage.isNull(); }
    const QImage& Image() const { return mImage; }

    // Copies the rectangles (cut to the image), or the pixels the ink
    // holds, into an image of the same size and 32-bit format.
    void PutBack(const QVector<QRect>& rects, QImage& to) const;
    void PutBack(const KInkColumns& ink, QImage& to) const;

private:
    QImage mImage;
    std::vector<QRgb> mColumns; // column x from mColumns[x * height]
};
