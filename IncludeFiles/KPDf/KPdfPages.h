#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// The PDF side of KPdf (libqpdf): joining converted parts and stamping the
// page header, the page footer, their rule lines and the page numbers.
namespace KPdfPages {

struct Layout {
    double dbPageHeightPt = 0.0;
    double dbHeaderBottomPt = 0.0; // header box: from here to the page's top
    double dbFooterTopPt = 0.0;    // footer box: from the page's bottom to here
    double dbRuleLeftPt = 0.0;     // rule lines run between these two
    double dbRuleRightPt = 0.0;
    double dbNumberBaselinePt = 0.0; // of the page number, centred
};

// Told how far JoinAndStamp is: pages stamped (iDone of iTotal pages), then
// the file written (bWriting, iDone of iTotal percent). Returns false to stop
// it: it then fails with the reason "cancelled".
using Progress = std::function<bool(bool bWriting, int iDone, int iTotal)>;

// Joins the parts in order and writes the result to strOut: the first page
// of strHeaderPdf on top of every page, the first page of strFooterPdf at its
// bottom, a rule line under the header and over the footer, "n / total" at
// the bottom centre, and strTitle as the document's title. Each page's own
// content is wrapped in a saved graphics state so it cannot leak into the
// stamps. False (with the reason) on any failure; strOut may then be partly
// written.
bool JoinAndStamp(const QStringList& parts, const QString& strHeaderPdf, const QString& strFooterPdf,
                  const QString& strTitle, const Layout& layout, const QString& strOut, QString& strErr,
                  const Progress& progress = {});

// Pages of a PDF file, -1 when it cannot be read.
int PageCount(const QString& strPdf);

} // namespace KPdfPages
