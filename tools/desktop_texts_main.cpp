// desktop-texts: what the desktop shows for the rows of a record file, for
// the web page's test: the page must give the same sample the same row
// number and time text, and count the samples as the status bar does.
//
//   desktop-texts new
//       makes a new, empty record file in the application folder's
//       "RecordFiles" (ORPEX_APP_DIR) as the program makes one, and prints
//       its path.
//   desktop-texts <record file> <row>...
//       opens the file as the program opens it and prints, as JSON, in
//       Chinese and in English, the history table's row header and time of
//       each row (counted from 0) and the status bar's total.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStatusBar>
#include <QTranslator>

#include <cstdio>

#include "HistoryViewModel.h"
#include "KSql.h"
#include "OrpexResources.h"
#include "SampleData.h"
#include "StatusBarView.h"
#include "QtKSerialPort.h"
#include "StoreFile.h"

namespace {

QJsonObject Texts(const QStringList& rows, HistoryViewModel& model, StatusBarView& status)
{
    model.Refresh();
    status.UpdateInfo();
    QJsonObject byRow;
    for (const QString& row : rows) {
        const int r = row.toInt();
        QJsonObject texts;
        texts[QStringLiteral("row")] = model.headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
        texts[QStringLiteral("time")] = model.data(model.index(r, TupleTime), Qt::DisplayRole).toString();
        byRow[row] = texts;
    }
    QJsonObject out;
    out[QStringLiteral("rows")] = byRow;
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
    if (!StoreFile::OpenFile(*SampleData::GetInstance(), *KSql::GetInstance(), args.first(), &QtKSerialPort::AvailablePorts)) {
        std::fprintf(stderr, "%s\n", qPrintable(KSql::GetInstance()->GetErr()));
        return 1;
    }
    HistoryViewModel model(SampleData::GetInstance());
    QStatusBar bar;
    StatusBarView status(&bar, SampleData::GetInstance());
    QJsonObject out;
    out[QStringLiteral("zh")] = Texts(args.mid(1), model, status);
    OrpexResources::Init();
    QTranslator english;
    if (!english.load(QStringLiteral(":/orpex_en.qm")))
        return 1;
    QCoreApplication::installTranslator(&english);
    out[QStringLiteral("en")] = Texts(args.mid(1), model, status);
    KSql::GetInstance()->CloseFile();
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
