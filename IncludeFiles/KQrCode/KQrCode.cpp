/*
 * Encodes text as a QR symbol with libqrencode and turns it into bytes: a text grid of '0' and
 * '1', or a BMP, PNG or PBM image made by Qt's image writer. Encode uses the string encoder and
 * encodes all bytes instead when the text holds a NUL. Generate checks the quiet zone and
 * magnification against MaxImageSide before rendering. A failure returns an empty result and
 * stores its reason as the last error, which a mutex guards.
 */
#include "KQrCode.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cerrno>
#include <cstring>

namespace {

std::string ErrnoText(const char* strWhat)
{
    // errno is saved before anything else can change it; a zero value is reported as "unknown
    // error".
    const int err = errno;
    return std::string(strWhat) + ": " + (err ? std::strerror(err) : "unknown error");
}

// One byte a pixel: 0 for a dark module, 255 for light ones and the margin.
QImage Render(const QRcode& code, int separator, int magnification)
{
    // With a width of 21, a separator of 4 and a magnification of 3, the side is (21 + 8) × 3 = 87
    // pixels.
    const int side = (code.width + 2 * separator) * magnification;
    QImage image(side, side, QImage::Format_Grayscale8);
    // A null image, from a failed allocation, reaches Generate, which reports it as a rendering
    // failure.
    if (image.isNull())
        return image;
    image.fill(255);
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            if (!KQrCode::IsDark(code, x, y))
                continue;
            const int top = (y + separator) * magnification;
            const int left = (x + separator) * magnification;
            for (int row = top; row < top + magnification; ++row)
                std::memset(image.scanLine(row) + left, 0, static_cast<size_t>(magnification));
        }
    }
    return image;
}

std::vector<unsigned char> Digits(const QRcode& code, int separator)
{
    const int side = code.width + 2 * separator;
    std::vector<unsigned char> out;
    // There are side rows, each holding side digits plus a newline.
    out.reserve(static_cast<size_t>(side) * static_cast<size_t>(side + 1));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int mx = x - separator;
            const int my = y - separator;
            // Positions in the quiet zone lie outside the symbol and stay light.
            const bool dark = mx >= 0 && my >= 0 && mx < code.width && my < code.width && KQrCode::IsDark(code, mx, my);
            out.push_back(dark ? '1' : '0');
        }
        out.push_back('\n');
    }
    return out;
}

const char* WriterFormat(int format)
{
    switch (format) {
    case KQrCode::FormatBmp: return "BMP";
    case KQrCode::FormatPng: return "PNG";
    case KQrCode::FormatPbm: return "PBM";
    default: return nullptr;
    }
}

} // namespace

KQrCode* KQrCode::GetInstance()
{
    static KQrCode instance;
    return &instance;
}

void KQrCode::SetLastError(std::string strError)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mstrLastError = std::move(strError);
}

std::string KQrCode::LastError() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mstrLastError;
}

KQrCode::Symbol KQrCode::Encode(const std::string& text)
{
    SetLastError(std::string());
    // errno is cleared so that ErrnoText reports only what the encoder set.
    errno = 0;
    // Version 0: the smallest that holds the text; 8-bit mode as the hint,
    // case-sensitive, so the library picks numeric, alphanumeric and byte
    // segments by itself. The mask is chosen by the library.
    Symbol code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code) {
        SetLastError(ErrnoText("QR encoding failed"));
        return code;
    }
    // A text with a NUL byte would be cut there: encode all bytes instead.
    if (text.find('\0') != std::string::npos) {
        // The string result is discarded, and the full length is encoded, NUL bytes included.
        code.reset(QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()),
                                     0, QR_ECLEVEL_M));
        if (!code)
            SetLastError(ErrnoText("QR encoding failed"));
    }
    return code;
}

std::vector<unsigned char> KQrCode::Generate(const std::string& text, int format, int separator, int magnification)
{
    Symbol code = Encode(text);
    if (!code)
        return {};
    // The product is computed in long long, so a large magnification cannot overflow before it is
    // compared with MaxImageSide.
    if (separator < 0 || magnification < 1
        || static_cast<long long>(code->width + 2LL * separator) * magnification > MaxImageSide) {
        SetLastError("invalid quiet zone or magnification");
        return {};
    }
    // The digit grid has one character per module, so magnification does not apply to it.
    if (format == FormatDigits)
        return Digits(*code, separator);
    const char* writerFormat = WriterFormat(format);
    if (!writerFormat) {
        SetLastError("unsupported image format " + std::to_string(format));
        return {};
    }
    QImage image = Render(*code, separator, magnification);
    // Format_Mono stores one bit per pixel for the PBM writer.
    if (format == FormatPbm)
        image = image.convertToFormat(QImage::Format_Mono);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, writerFormat);
    if (image.isNull() || !writer.write(image)) {
        SetLastError("rendering failed: " + writer.errorString().toStdString());
        return {};
    }
    return std::vector<unsigned char>(bytes.cbegin(), bytes.cend());
}
