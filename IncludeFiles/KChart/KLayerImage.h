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
    // A white 32-bit RGB image for a chart's picture or one of its layers.
    // Where the system can, a large one lies in large memory pages: a
    // chart puts back and paints its pictures a few columns at a time
    // (grid lines, spikes), down rows that lie a page or more apart.
    static QImage NewImage(QSize size);

    // Keeps the image (shared, as QImage shares: it is not painted on any
    // more), and a copy of it column by column.
    void Keep(const QImage& image);
    void Drop();
    bool IsNull() const { return mImage.isNull(); }

    // Copies the rectangles (cut to the image), or the pixels the ink
    // holds, into an image of the same size and 32-bit format.
    void PutBack(const QVector<QRect>& rects, QImage& to) const;
    void PutBack(const KInkColumns& ink, QImage& to) const;

    // Copies the rectangles (cut to the images) from one image to another
    // of the same size and 32-bit format, row by row.
    static void CopyRects(const QImage& from, const QVector<QRect>& rects, QImage& to);

private:
    QImage mImage;
    std::vector<QRgb> mColumns; // column x from mColumns[x * height]
};
