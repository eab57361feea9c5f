// Build-time helper: renders one of our SVG drawings into the bitmap the
// resources carry (PNG or ICO, chosen by the output file's suffix).
//   iconrender <drawing.svg> <output> <width> <height>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Set before QGuiApplication exists, so rendering needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program name, so 5 means exactly four operands.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: iconrender <drawing.svg> <output> <width> <height>\n");
        return 2;
    }
    bool okW = false, okH = false;
    const int width = args[3].toInt(&okW);
    const int height = args[4].toInt(&okH);
    // toInt fails on text that is not a number, and zero or negative sizes are refused. Usage
    // errors exit with 2, read or write failures with 1.
    if (!okW || !okH || width <= 0 || height <= 0) {
        std::fprintf(stderr, "iconrender: bad size %s x %s\n", qPrintable(args[3]), qPrintable(args[4]));
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "iconrender: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    // A transparent fill leaves every pixel the drawing does not paint transparent; render scales
    // the drawing to the whole image.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter is scoped so it ends its painting before the image is written.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    // QImageWriter picks the format from the output suffix. The image is converted to plain ARGB32
    // first.
    QImageWriter writer(args[2]);
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "iconrender: cannot write %s: %s\n", qPrintable(args[2]),
                     qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
