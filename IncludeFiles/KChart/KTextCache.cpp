/*
 * Keeps one Entry per font and text, filled lazily: Box fills only the measured box and Draw only
 * the prepared QStaticText, so either may come first and each is done once per entry.
 */
#include "KTextCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

KTextCache::Entry& KTextCache::Find(const QFont& font, const QString& text)
{
    // Fonts are matched by equality in a linear scan; a new font gets an empty hash at the same
    // index of mTexts, keeping both vectors equally long.
    int f = mFonts.indexOf(font);
    if (f < 0) {
        f = mFonts.size();
        mFonts.append(font);
        mTexts.append(QHash<QString, Entry>());
    }
    QHash<QString, Entry>& texts = mTexts[f];
    auto it = texts.find(text);
    if (it == texts.end()) {
        // Clearing the whole hash keeps a font at most kMaxTexts entries, at the cost of laying
        // out again texts still in use.
        if (texts.size() >= kMaxTexts)
            texts.clear();
        it = texts.insert(text, Entry());
    }
    return it.value();
}

QRect KTextCache::Box(const QFont& font, const QString& text)
{
    Entry& e = Find(font, text);
    if (!e.measured) {
        e.box = QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::AlignCenter | Qt::TextDontClip, text);
        e.measured = true;
    }
    return e.box;
}

void KTextCache::Draw(QPainter& painter, const QRect& rect, int flags, const QString& text)
{
    const QFont font = painter.font();
    Entry& e = Find(font, text);
    if (!e.laidOut) {
        e.text.setText(text);
        e.text.setTextFormat(Qt::PlainText);
        e.text.setPerformanceHint(QStaticText::AggressiveCaching);
        e.text.prepare(QTransform(), font);
        e.laidOut = true;
    }
    // Placed as drawText places one line: its natural size aligned in rect.
    const QSizeF size = e.text.size();
    // HCenter wins over AlignRight and VCenter over AlignBottom; with neither, the text sits at
    // the left or top. A 40-wide text centred in a 100-wide rect moves right by 30.
    double x = rect.x();
    double y = rect.y();
    if (flags & Qt::AlignHCenter)
        x += (rect.width() - size.width()) / 2;
    else if (flags & Qt::AlignRight)
        x += rect.width() - size.width();
    if (flags & Qt::AlignVCenter)
        y += (rect.height() - size.height()) / 2;
    else if (flags & Qt::AlignBottom)
        y += rect.height() - size.height();
    painter.drawStaticText(QPointF(x, y), e.text);
}
