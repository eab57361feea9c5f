/*
 * Joins converted PDF parts with libqpdf into one document, stamps a header, a footer, two rule
 * lines and "n / total" on each page, and writes the result, reporting progress to a callback that
 * can stop the work. Every file is opened through OpenPdf. The first part becomes the document,
 * and the pages of the other parts are appended to it. Every source document is kept alive until
 * the writer has run, because copied objects are read from it only then. Any exception, including
 * Stopped thrown when the callback returns false, becomes false with its message in strErr.
 */
#include "KPdfPages.h"

#include <QFile>

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace {

// QFile::encodeName gives the path in the file system's local 8-bit encoding, which is the narrow
// name qpdf opens.
std::string LocalName(const QString& strPath)
{
    return QFile::encodeName(strPath).toStdString();
}

// Opens a PDF; the file is closed between reads, so a document joined from
// hundreds of parts does not hold hundreds of open files.
std::unique_ptr<QPDF> OpenPdf(const QString& strPath)
{
    auto pdf = std::make_unique<QPDF>();
    // Warnings are not printed, so a part with recoverable damage is read without output.
    pdf->setSuppressWarnings(true);
    const std::string name = LocalName(strPath);
    pdf->processInputSource(std::make_shared<ClosedFileInputSource>(name.c_str()));
    return pdf;
}

// The first page of a converted header or footer as a form XObject of dest.
QPDFObjectHandle FirstPageForm(QPDF& dest, QPDF& source)
{
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(source).getAllPages();
    if (pages.empty())
        throw std::runtime_error("the header or footer has no page");
    // copyForeignObject copies the form and what it refers to into dest, so the stamp becomes an
    // object of the joined document.
    return dest.copyForeignObject(pages.front().getFormXObjectForPage());
}

// Returns parent's entry under pszKey; a missing or non-dictionary entry is replaced by a new
// empty dictionary, so callers can always add names to it.
QPDFObjectHandle SubDictionary(QPDFObjectHandle parent, const char* pszKey)
{
    QPDFObjectHandle dict = parent.getKey(pszKey);
    if (!dict.isDictionary()) {
        dict = QPDFObjectHandle::newDictionary();
        parent.replaceKey(pszKey, dict);
    }
    return dict;
}

// Width of a text of digits, blanks and slashes in Helvetica, in points.
double HelveticaWidth(const std::string& text, double dbSize)
{
    // Digits count 556 units and every other character 278. For example, "3 / 12" is 3×556 + 3×278
    // = 2502 units, which is 22.52 pt at 9 pt.
    double units = 0.0;
    for (char c : text)
        units += (c >= '0' && c <= '9') ? 556.0 : 278.0;
    return units * dbSize / 1000.0;
}

// Thrown out of a stamping or a writing that was asked to stop.
struct Stopped : std::runtime_error {
    Stopped()
        : std::runtime_error("cancelled")
    {
    }
};

std::string Number(double db)
{
    char buffer[32];
    // Two decimals keep PDF operands short and without exponents, so 12.5 becomes "12.50".
    std::snprintf(buffer, sizeof buffer, "%.2f", db);
    return buffer;
}

} // namespace

namespace KPdfPages {

bool JoinAndStamp(const QStringList& parts, const QString& strHeaderPdf, const QString& strFooterPdf,
                  const QString& strTitle, const Layout& layout, const QString& strOut, QString& strErr,
                  const Progress& progress)
{
    // Throwing unwinds both the stamping loop and the writer's callback into the catch below, so a
    // stop ends as false with "cancelled".
    const auto tell = [&progress](bool bWriting, int iDone, int iTotal) {
        if (progress && !progress(bWriting, iDone, iTotal))
            throw Stopped();
    };
    // With no parts there is no document to stamp, so this returns before any file is touched.
    if (parts.isEmpty()) {
        strErr = QStringLiteral("no pages to join");
        return false;
    }
    try {
        // The sources of copied pages are read when the result is written,
        // so they live until then.
        std::vector<std::unique_ptr<QPDF>> sources;
        std::unique_ptr<QPDF> doc = OpenPdf(parts.front());
        QPDFPageDocumentHelper docPages(*doc);
        for (int i = 1; i < parts.size(); ++i) {
            sources.push_back(OpenPdf(parts.at(i)));
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*sources.back()).getAllPages())
                docPages.addPage(page, false);
        }

        // The header and footer sources are also kept in sources, since their forms are copied
        // only when the result is written.
        sources.push_back(OpenPdf(strHeaderPdf));
        QPDFObjectHandle header = FirstPageForm(*doc, *sources.back());
        sources.push_back(OpenPdf(strFooterPdf));
        QPDFObjectHandle footer = FirstPageForm(*doc, *sources.back());

        // A single indirect font object shared by all pages, so it is written once; Helvetica is a
        // standard font and is not embedded.
        QPDFObjectHandle font = doc->makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));

        std::vector<QPDFPageObjectHelper> pages = docPages.getAllPages();
        const int total = static_cast<int>(pages.size());
        const double numberSize = 9.0;
        for (int i = 0; i < total; ++i) {
            QPDFPageObjectHelper& page = pages[static_cast<size_t>(i)];
            QPDFObjectHandle pageObject = page.getObjectHandle();
            // Passing true copies an inherited /Resources onto the page itself, so the names added
            // below belong to this page.
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                pageObject.replaceKey("/Resources", resources);
            }
            QPDFObjectHandle xobjects = SubDictionary(resources, "/XObject");
            // Every page refers to the same header and footer objects under the same names.
            xobjects.replaceKey("/KPdfHeader", header);
            xobjects.replaceKey("/KPdfFooter", footer);
            SubDictionary(resources, "/Font").replaceKey("/KPdfNumber", font);

            // All heights in layout are offsets from the media box's bottom edge.
            QPDFObjectHandle::Rectangle media = page.getMediaBox().getArrayAsRectangle();
            // The leading Q closes the q prepended to the page, so the page's own content ends in
            // a restored state, and the q that follows isolates the stamp.
            std::string stamp = "\nQ\nq\n";
            // placeFormXObject returns operators that scale the form into the box, which runs from
            // dbHeaderBottomPt up to dbPageHeightPt.
            stamp += page.placeFormXObject(header, "/KPdfHeader",
                                           QPDFObjectHandle::Rectangle(media.llx, media.lly + layout.dbHeaderBottomPt,
                                                                       media.urx, media.lly + layout.dbPageHeightPt));
            stamp += page.placeFormXObject(footer, "/KPdfFooter",
                                           QPDFObjectHandle::Rectangle(media.llx, media.lly, media.urx,
                                                                       media.lly + layout.dbFooterTopPt));
            // Sets a 0.5 pt black stroke with projecting square line caps for both rules.
            stamp += "0.5 w 0 G 2 J\n";
            for (double y : {layout.dbHeaderBottomPt, layout.dbFooterTopPt})
                stamp += Number(media.llx + layout.dbRuleLeftPt) + " " + Number(media.lly + y) + " m " +
                         Number(media.llx + layout.dbRuleRightPt) + " " + Number(media.lly + y) + " l S\n";
            const std::string number = std::to_string(i + 1) + " / " + std::to_string(total);
            // Centres the number in the media box width. With a width of 595 pt and the 22.52 pt
            // above, x is llx + 286.24.
            const double x = media.llx + (media.urx - media.llx - HelveticaWidth(number, numberSize)) / 2.0;
            stamp += "BT 0 g /KPdfNumber " + Number(numberSize) + " Tf " + Number(x) + " " +
                     Number(media.lly + layout.dbNumberBaselinePt) + " Td (" + number + ") Tj ET\nQ\n";

            // The first call prepends "q" and the second appends the stamp, so the page becomes q,
            // its content, Q q, the stamp, and Q.
            page.addPageContents(QPDFObjectHandle::newStream(doc.get(), "q\n"), true);
            page.addPageContents(QPDFObjectHandle::newStream(doc.get(), stamp), false);
            tell(false, i + 1, total);
        }

        QPDFObjectHandle trailer = doc->getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = doc->makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        // The title is passed as UTF-8, and newUnicodeString stores it as a PDF text string.
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(strTitle.toStdString()));

        const std::string out = LocalName(strOut);
        QPDFWriter writer(*doc, out.c_str());
        // Generating object streams packs many small objects into compressed streams.
        writer.setObjectStreamMode(qpdf_o_generate);
        if (progress) {
            // The writer's percentage; a stop leaves the file partly written.
            writer.registerProgressReporter(std::make_shared<QPDFWriter::FunctionProgressReporter>(
                [&tell](int iPercent) { tell(true, iPercent, 100); }));
        }
        // A Stopped thrown from the reporter escapes write() and reaches the catch below.
        writer.write();
        return true;
    } catch (const std::exception& e) {
        strErr = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// Any failure to open or read the file yields -1.
int PageCount(const QString& strPdf)
{
    try {
        return static_cast<int>(QPDFPageDocumentHelper(*OpenPdf(strPdf)).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace KPdfPages
