#pragma once
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>
#include <vector>

class QPainter;

// Remembers what painting a small piece of a chart (a grid line, a tick
// mark, a label) did to the pixels under it. Raster painting is the same
// wherever a piece lies, moved by whole pixels: painted over the same pixels
// again, elsewhere, it gives the same pixels, and those are copied in
// instead. A time axis following the newest sample paints the same few
// pieces a few pixels further on at every paint, mostly over the same
// pixels (white, and the value axis's grid lines).
class KPaintMemo
{
public:
    // What is painted, where its rectangle lies: pieces with equal keys
    // paint the same (pens, fonts, sizes, the piece's place in the
    // rectangle, all the same).
    struct Key
    {
        int kind = 0;
        int a = 0;
        int b = 0;
        QString text;
        QSize size; // set by Draw: the rectangle's
        int format = 0; // set by Draw: the image's
        bool operator==(const Key& o) const
        {
            return kind == o.kind && a == o.a && b == o.b && text == o.text && size == o.size && format == o.format;
        }
    };

    // The image the painter paints on, where the memory can stand for the
    // painter: a 32-bit image, no clip, no transformation, full opacity and
    // plain drawing over it; null elsewhere.
    static QImage* Target(QPainter& painter);

    // Paints a piece with paint() (which paints nothing outside rect) or
    // from memory, onto the target the painter had (a clip the painter took
    // since then lies around clip).
    template <typename Paint>
    void Draw(QImage* target, const QRect& clip, const QRect& rect, Key key, Paint paint)
    {
        if (!target || rect.isEmpty() || !clip.contains(rect) || !target->rect().contains(rect)) {
            paint();
            return;
        }
        key.size = rect.size();
        key.format = int(target->format());
        if (Recall(key, *target, rect))
            return;
        paint();
        Note(key, *target, rect);
    }

private:
    // Copies in what the piece gave over the pixels now in the rectangle,
    // if it was seen over them; otherwise keeps those pixels for Note.
    bool Recall(const Key& key, QImage& image, const QRect& rect);
    // Remembers what the piece gave (the pixels now) over those kept.
    void Note(const Key& key, const QImage& image, const QRect& rect);
    static void Read(const QImage& image, const QRect& rect, std::vector<QRgb>& pixels);

    struct Seen
    {
        std::vector<QRgb> under;
        std::vector<QRgb> over;
    };
    // A few grounds for each piece (the value grid's dots repeat every few
    // pixels); all of it is forgotten past kMaxSeen.
    static constexpr int kMaxGrounds = 4;
    static constexpr int kMaxSeen = 512;
    QHash<Key, QVector<Seen>> mSeen;
    int mCount = 0;
    std::vector<QRgb> mUnder; // the pixels under the piece last recalled
};

uint qHash(const KPaintMemo::Key& key, uint seed = 0);
