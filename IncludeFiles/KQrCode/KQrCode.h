#pragma once
#include <qrencode.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// QR codes (ISO/IEC 18004) of a text, encoded by libqrencode at error
// correction level M with version, modes and mask chosen by the library, and
// rendered as image bytes: dark modules black, light modules and the quiet
// zone pure white.
class KQrCode
{
public:
    // Image formats of Generate. Only BMP, PNG, digits and PBM are rendered;
    // the others fail with a last error.
    enum Format {
        FormatBmp = 0,
        FormatPng = 1,
        FormatSvg = 2,
        FormatTiff = 3,
        FormatDigits = 4, // '1' dark, '0' light, one line of text per row
        FormatPbm = 5,
        FormatAscii = 6,
        FormatJson = 7,
    };

    struct SymbolDeleter {
        void operator()(QRcode* code) const { QRcode_free(code); }
    };
    using Symbol = std::unique_ptr<QRcode, SymbolDeleter>;

    static KQrCode* GetInstance();

    // The encoded symbol, or null (the last error then tells why).
    Symbol Encode(const std::string& text);
    // The symbol of text as an image: `separator` light modules of quiet zone
    // on each side, `magnification` pixels a module. Empty on failure.
    std::vector<unsigned char> Generate(const std::string& text, int format, int separator, int magnification);

    void SetLastError(std::string strError);
    std::string LastError() const;

    // Whether the module at (x, y) of a symbol is dark.
    static bool IsDark(const QRcode& code, int x, int y) { return code.data[y * code.width + x] & 1; }

    // The largest image edge Generate renders, in pixels.
    static constexpr int MaxImageSide = 16384;

private:
    mutable std::mutex mMutex;
    std::string mstrLastError;
};
