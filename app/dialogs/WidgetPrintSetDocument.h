#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

#include "ReportImages.h"
#include "SampleTypes.h"
#include "WidgetPrintSet.h"

class KCurveChart;
class SampleData;

// The report's files in the working folder "tmp", built a piece at a time:
// each call of Next makes one piece (the folder, a chart image, the first
// page's title, summary and statistics, one page of the history, the header
// and footer), so that the print dialog can hand its thread back between
// pieces and the window goes on. The chart images are drawn here and
// encoded into their files behind (ReportImages); the document is done once
// they are written. What the report needs of the store besides
// its records (units, decimals, limits, statistics, titles) is taken with
// the first page: a unit or limit changed while the history is written does
// not reach half of it. The records are read in place; the store must keep
// them until the document is done.
class ReportDocument
{
public:
    // What the dialog's controls say, taken when the print begins.
    struct Inputs {
        QString strMainTemplate;
        QString strHeaderTemplate;
        QString strFooterTemplate;
        QString strTemplateFolder; // the style sheet and what else it holds go along
        QString strTitle;       // as typed: escaped here
        QString strLogoPath; // empty: no logo
        // The lines of the header and of the footer's two columns as they
        // print (their tokens replaced), empty ones left out.
        QStringList headerLines;
        QStringList leftFooter;
        QStringList rightFooter;
        QVector<KCurveChart*> charts; // the previews to print, in order
        bool bHistory = true;
        bool bEnergy = false;
    };
    // The files handed to the converter: the main pages in order (the first
    // is "main.html"), the header and the footer.
    struct Files {
        QStringList mains;
        QString strHeader;
        QString strFooter;
    };
    enum class Result { More, Done, Failed };

    ReportDocument(Inputs inputs, const SampleData& store, QString strWorkFolder, int iPagesPerChunk);

    // The next piece. Failed comes with the dialog's message in strErr.
    Result Next(QString& strErr);
    // The next piece takes longer than a page of the history (a chart image,
    // the first page): the dialog gives it a slice of its own.
    bool NextIsLong() const
    {
        return mStage == Stage::Prepare || mStage == Stage::Charts || mStage == Stage::FirstPage;
    }
    // The pieces are made; the chart images, written behind (ReportImages),
    // are still being written: the next piece may be asked for later.
    bool Waiting() const;
    // Pieces made of all; history pages written of all.
    int PiecesDone() const { return miDone; }
    int PiecesTotal() const;
    int HistoryPagesDone() const { return miPage; }
    int HistoryPages() const { return miPages; }
    const Files& Output() const { return mFiles; }
    // Removes every file the document wrote into the working folder, and
    // the folder when the document made it (a print cancelled).
    void RemoveFiles();

private:
    // How one quantity's values print: decimals, colour by its limit, and
    // the factor of its display unit.
    struct ValueFormat {
        int iPrecision = 0;
        bool bLimit = false;
        std::pair<double, double> limit{0.0, 0.0};
        double scale = 1.0;
        QString strNormal;
        QString strUpper;
        QString strLower;
        const QString& Colour(double db) const;
        QString Text(double db) const;
    };

    bool Prepare(QString& strErr);
    bool SaveChart(QString& strErr);
    bool FirstPage(QString& strErr);
    bool HistoryPage(QString& strErr);
    // A main file of the report, written as its pages are made: the main
    // template's part before the body, the pages, the part after it.
    bool OpenChunk(QString& strErr);
    bool Write(const QString& strHtml, QString& strErr);
    bool CloseChunk(QString& strErr);
    bool WriteHeadings(QString& strErr);
    QString LogoElement() const;
    QStringList SummaryLines() const;
    void FillHeadings(QString& text) const;

    enum class Stage { Prepare, Charts, FirstPage, History, Headings, Images, Done };

    Inputs mIn;
    const SampleData& mStore;
    QString mstrWork;
    int miPagesPerChunk;
    Stage mStage = Stage::Prepare;
    int miDone = 0;
    QString mstrLogo;
    QString mstrHeaderLines;
    QString mstrLeftFooter;
    QString mstrRightFooter;
    QStringList mImages;
    std::unique_ptr<ReportImages> mImageFiles;
    QStringList mCopies; // what the templates brought along, and the logo
    bool mbMadeFolder = false;
    std::vector<int> mColumns;
    std::vector<int> mHistoryColumns;
    std::array<ValueFormat, TupleCount> mFormats;
    bool mbSamples = true;
    int miRecords = 0;
    int miPages = 0;
    int miPage = 0; // history pages written
    int miChunk = 0;
    QString mstrHistoryHead;
    QString mstrMainHead; // the main template around its body, headings filled
    QString mstrMainTail;
    QFile mChunk;
    Files mFiles;
};
