#pragma once
#include <QImage>
#include <QRect>
#include <QRgb>

// One colour blended into the pixels of a 32-bit image (RGB32 or
// premultiplied ARGB32) at coverages 0 to 255, each channel rounded as
// QPainter rounds it, so that a pixel takes the very value QPainter gives it
// for the same coverage.
class KPixelBlend
{
public:
    // Into bits (rows bytesPerLine apart), only within clip (device pixels).
    KPixelBlend(uchar* bits, qsizetype bytesPerLine, const QRect& clip, QRgb color)
        : mBits(bits)
        , mBytesPerLine(bytesPerLine)
        , mClip(clip)
        , mColor(qPremultiply(color))
        , mOpaque(qAlpha(mColor) == 255)
    {
        for (quint32 a = 0; a < 256; ++a)
            mScaled[a] = Scale(mColor, a);
    }

    const QRect& clip() const { return mClip; }
    quint32* Row(int y) const { return reinterpret_cast<quint32*>(mBits + y * mBytesPerLine); }

    void Blend(quint32& pixel, int coverage) const
    {
        if (coverage <= 0)
            return;
        if (coverage >= 255) {
            pixel = mOpaque ? mColor : mColor + Scale(pixel, 255u - qAlpha(mColor));
            return;
        }
        const quint32 color = mScaled[coverage];
        pixel = color + Scale(pixel, 255u - qAlpha(color));
    }

    // The colour at one coverage, made once for many pixels: Put(pixel, ink)
    // is Blend(pixel, coverage).
    struct Ink
    {
        quint32 color; // premultiplied, at the coverage
        quint32 keep;  // how much of the pixel stays, 0 to 255
    };
    Ink At(int coverage) const
    {
        if (coverage <= 0)
            return {0u, 255u};
        const quint32 color = coverage >= 255 ? mColor : mScaled[coverage];
        return {color, 255u - qAlpha(color)};
    }
    static void Put(quint32& pixel, const Ink& ink)
    {
        pixel = ink.keep == 0 ? ink.color : ink.color + Scale(pixel, ink.keep);
    }

private:
    // A premultiplied pixel times a / 255, each channel rounded.
    static quint32 Scale(quint32 pixel, quint32 a)
    {
        return ScaleLanes(pixel & 0x00ff00ffu, a) | (ScaleLanes((pixel >> 8) & 0x00ff00ffu, a) << 8);
    }
    // Two channels (the 0x00ff00ff lanes) times a / 255.
    static quint32 ScaleLanes(quint32 lanes, quint32 a)
    {
        quint32 t = lanes * a;
        t = t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u;
        return (t >> 8) & 0x00ff00ffu;
    }

    uchar* mBits;
    qsizetype mBytesPerLine;
    QRect mClip;
    quint32 mColor; // premultiplied
    bool mOpaque;
    quint32 mScaled[256]; // the colour at each coverage
};
