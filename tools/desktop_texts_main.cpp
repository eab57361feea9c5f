// desktop-texts: what the desktop shows for the rows of a record file, for
// the web page's test: the page must give the same sample the same row
// number and time text, and count the samples as the status bar does.
//
//   desktop-texts new
//       makes a new, empty record file in the application folder's
//       "RecordFiles" (ORPEX_APP_DIR) as the program makes one, and prints
//       its path.
//   desktop-texts <record file> <row>...
//       opens the file as the program opens it (without reconnecting its
//       device) and prints, as JSON, in Chinese and in English, the history
//       table's row header, time and every cell of each row (counted from
//       0), the statistics table's cells (per quantity 1 to 9: minimum,
//       maximum, average) and the status bar's total.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStatusBar>
#include <QTranslator>

#include <cstdio>

#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"
#include "KSql.h"
#include "OrpexResources.h"
#include "SampleData.h"
#include "StatusBarView.h"
#include "StoreFile.h"
#include "StoreSettings.h"

namespace {

QJsonObject Texts(const QStringList& rows, HistoryViewModel& model, HistoryViewMinMaxModel& minMax,
                  StatusBarView& status)
{
    model.Refresh();
    minMax.InitRowLabels();
    minMax.Refresh();
    status.UpdateInfo();
    QJsonObject byRow;
    for (const QString& row : rows) {
        const int r = row.toInt();
        QJsonObject texts;
        texts[QStringLiteral("row")] = model.headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
        texts[QStringLiteral("time")] = model.data(model.index(r, TupleTime), Qt::DisplayRole).toString();
        QJsonArray cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells.append(model.data(model.index(r, c), Qt::DisplayRole).toString());
        texts[QStringLiteral("cells")] = cells;
        byRow[row] = texts;
    }
    QJsonObject stats;
    for (int c = 0; c < minMax.columnCount(); ++c) {
        QJsonArray cells;
        for (int r = 0; r < minMax.rowCount(); ++r)
            cells.append(minMax.data(minMax.index(r, c), Qt::DisplayRole).toString());
        stats[QString::number(c + 1)] = cells;
    }
    QJsonObject out;
    out[QStringLiteral("rows")] = byRow;
    out[QStringLiteral("stats")] = stats;
    out[QStringLiteral("total")] = status.Label(StatusBarView::Total)->text();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && args.first() == QLatin1String("new")) {
        if (!StoreFile::NewFile(*SampleData::GetInstance(), *KSql::GetInstance())) {
            std::fprintf(stderr, "%s\n", qPrintable(KSql::GetInstance()->GetErr()));
            return 1;
        }
        std::printf("%s\n", qPrintable(KSql::GetInstance()->GetFileName()));
        KSql::GetInstance()->CloseFile();
        return 0;
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: desktop-texts new | desktop-texts <record file> <row>...\n");
        return 2;
    }
    // The device catalogue, as the window reads it at start: the file's
    // device brings its units and decimals from it.
    StoreSettings(*SampleData::GetInstance()).ReadDeviceConfig();
    // The texts need no meter: the file's device is not connected again.
    if (!StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), args.first(), {})) {
        std::fprintf(stderr, "%s\n", qPrintable(KSql::GetInstance()->GetErr()));
        return 1;
    }
    HistoryViewModel model(SampleData::GetInstance());
    HistoryViewMinMaxModel minMax(SampleData::GetInstance());
    QStatusBar bar;
    StatusBarView status(&bar, SampleData::GetInstance());
    QJsonObject out;
    out[QStringLiteral("zh")] = Texts(args.mid(1), model, minMax, status);
    OrpexResources::Init();
    QTranslator english;
    if (!english.load(QStringLiteral(":/orpex_en.qm")))
        return 1;
    QCoreApplication::installTranslator(&english);
    out[QStringLiteral("en")] = Texts(args.mid(1), model, minMax, status);
    KSql::GetInstance()->CloseFile();
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
