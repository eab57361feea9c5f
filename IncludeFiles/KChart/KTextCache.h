#pragma once
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QVector>

class QPainter;

// Measures and draws the short single-line texts of a chart (tick labels,
// title, legend names), laying each out once: text layout is the costliest
// part of painting the axes, and the same few texts come back paint after
// paint. What it draws is what QPainter::drawText draws for the same
// rectangle and flags.
class KTextCache
{
public:
    // QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::AlignCenter | Qt::TextDontClip, text).
    QRect Box(const QFont& font, const QString& text);
    // As painter.drawText(rect, flags, text) in the painter's font and pen,
    // for a text of one line (flags: alignment and Qt::TextDontClip).
    void Draw(QPainter& painter, const QRect& rect, int flags, const QString& text);

private:
    struct Entry
    {
        bool measured = false;
        QRect box;
        bool laidOut = false;
        QStaticText text;
    };
    Entry& Find(const QFont& font, const QString& text);

    // A handful of fonts; the texts of each, emptied when they grow past
    // kMaxTexts (a scrolling time axis brings new labels all the time).
    static constexpr int kMaxTexts = 256;
    QVector<QFont> mFonts;
    QVector<QHash<QString, Entry>> mTexts;
};
