#include "KPdf.h"

#include "KPdfPages.h"
#include "KPdfProgram.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

QString Mm(double db)
{
    return QString::number(db, 'f', 1) + QStringLiteral("mm");
}

// A local file as an absolute path (it then cannot be taken for an option);
// anything else (an address) as given.
QString InputArgument(const QString& strInput)
{
    const QUrl url(strInput);
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).absoluteFilePath();
    if (url.scheme().size() > 1)
        return strInput;
    return QFileInfo(strInput).absoluteFilePath();
}

// Options shared by every run: local pages may read files of their own
// folder only.
QStringList BaseArguments(const QString& strInput, double dbPageHeightMm, double dbTopMm, double dbBottomMm)
{
    QStringList args{QStringLiteral("--encoding"), QStringLiteral("utf-8"),
                     QStringLiteral("--title"), QStringLiteral("文档"),
                     QStringLiteral("--page-width"), Mm(KPdf::PageWidthMm),
                     QStringLiteral("--page-height"), Mm(dbPageHeightMm),
                     QStringLiteral("--margin-top"), Mm(dbTopMm),
                     QStringLiteral("--margin-bottom"), Mm(dbBottomMm),
                     QStringLiteral("--margin-left"), Mm(KPdf::MarginSideMm),
                     QStringLiteral("--margin-right"), Mm(KPdf::MarginSideMm),
                     QStringLiteral("--disable-local-file-access")};
    const QString input = InputArgument(strInput);
    if (input.startsWith(QLatin1Char('/')))
        args << QStringLiteral("--allow") << QFileInfo(input).absolutePath();
    return args;
}

// A new, empty file beside strTarget for the result to be written into
// before it is renamed; empty when none can be made.
QString CreateTemporaryBeside(const QString& strTarget)
{
    const QFileInfo target(strTarget);
    for (int i = 0; i < 100; ++i) {
        const QString name = target.absoluteDir().filePath(
            QStringLiteral(".%1.%2-%3.part").arg(target.fileName()).arg(QCoreApplication::applicationPid()).arg(i));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!file.exists())
            return QString(); // the folder cannot be written
    }
    return QString();
}

// The conversion's own thread (joining and stamping) is batch work, as its
// programs are (KPdfProgram): its full share of the processor, while the
// window's thread goes first when it wakes up. Not a lower priority: a
// thread of the program's own that others wait for (its memory, the log)
// must not be left waiting behind a busy machine.
void MakeBatchThread()
{
#ifdef Q_OS_LINUX
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) != 0)
        qDebug() << "The converter's thread stays as it was";
#endif
}

} // namespace

KPdf::KPdf(QObject* parent)
    : QObject(parent)
{
}

KPdf::Target KPdf::CheckTarget(const QString& strPdf)
{
    const QFileInfo target(strPdf);
    if (target.exists() && !target.isFile())
        return Target::NotAFile;
    if (!QFileInfo(target.absolutePath()).isDir())
        return Target::NoFolder;
    // The same file the conversion's result is first written to.
    const QString probe = CreateTemporaryBeside(strPdf);
    if (probe.isEmpty())
        return Target::FolderNotWritable;
    QFile::remove(probe);
    if (target.exists()) {
        // Opened for appending and closed: nothing of it changes.
        QFile file(strPdf);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return Target::FileNotWritable;
    }
    return Target::Writable;
}

KPdf::~KPdf()
{
    Cancel();
    Wait();
    delete mThread;
}

KPdf* KPdf::GetInstance()
{
    static KPdf instance;
    return &instance;
}

void KPdf::SetProgram(const QString& strProgram)
{
    mstrProgram = strProgram;
}

QString KPdf::Program() const
{
    return mstrProgram;
}

void KPdf::SetTimeoutMs(int iMs)
{
    miTimeoutMs = iMs;
}

int KPdf::TimeoutMs() const
{
    return miTimeoutMs;
}

void KPdf::SetConverter(Converter converter)
{
    mConverter = std::move(converter);
}

bool KPdf::WKHtmlToPdf(QString html, QString header, QString footer, QString pdf)
{
    return WKHtmlToPdf(QStringList{html}, header, footer, pdf);
}

bool KPdf::WKHtmlToPdf(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf)
{
    mbCancel = false;
    return Convert(htmls, header, footer, pdf);
}

bool KPdf::Start(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf)
{
    // A conversion that was waited for has ended; its signal, still on the
    // way, is not for the new one.
    if (mThread && mThread->isFinished()) {
        mThread->deleteLater();
        mThread = nullptr;
    }
    if (mThread)
        return false;
    mbCancel = false;
    if (mConverter) {
        // A replaced conversion runs where its replacement was made; its
        // outcome still comes as a signal, after Start has returned.
        const bool bOk = mConverter(htmls, header, footer, pdf);
        QMetaObject::invokeMethod(
            this, [this, bOk] { emit SignalPdfFinished(bOk && !mbCancel, mbCancel); }, Qt::QueuedConnection);
        return true;
    }
    mThread = QThread::create([this, htmls, header, footer, pdf] {
        MakeBatchThread();
        mbThreadResult = Convert(htmls, header, footer, pdf);
    });
    QThread* thread = mThread;
    connect(thread, &QThread::finished, this, [this, thread] { ThreadEnded(thread); });
    mThread->start();
    return true;
}

void KPdf::Cancel()
{
    mbCancel = true;
}

void KPdf::Wait()
{
    if (mThread)
        mThread->wait();
}

void KPdf::ThreadEnded(QThread* thread)
{
    if (thread != mThread)
        return;
    mThread->deleteLater();
    mThread = nullptr;
    const bool bCancelled = mbCancel;
    emit SignalPdfFinished(mbThreadResult && !bCancelled, bCancelled);
}

bool KPdf::Convert(const QStringList& htmls, const QString& header, const QString& footer, const QString& pdf)
{
    miLastProgress = -1;
    if (mConverter)
        return mConverter(htmls, header, footer, pdf);
    if (htmls.isEmpty() || pdf.isEmpty()) {
        qWarning() << "Conversion failed!" << "nothing to convert";
        return false;
    }

    QTemporaryDir work(QDir(QDir::tempPath()).filePath(QStringLiteral("kpdf-XXXXXX")));
    if (!work.isValid()) {
        qWarning() << "Conversion failed!" << "no temporary folder:" << work.errorString();
        return false;
    }

    // Header and footer fill the top and bottom margins less the spacing.
    const double headerMm = MarginTopMm - SpacingMm;
    const double footerMm = MarginBottomMm - SpacingMm;
    // One unit each for the header, the footer and every main page, one for
    // joining, stamping and writing.
    const int totalUnits = htmls.size() + 3;
    const QString headerPdf = work.filePath(QStringLiteral("header.pdf"));
    const QString footerPdf = work.filePath(QStringLiteral("footer.pdf"));
    emit SignalPdfStep(StepConvert, 1, htmls.size());
    bool ok = RunProgram(BaseArguments(header, headerMm, 0.0, 0.0) << InputArgument(header) << headerPdf, header, 0,
                         totalUnits) &&
              RunProgram(BaseArguments(footer, footerMm, 0.0, 0.0) << InputArgument(footer) << footerPdf, footer, 1,
                         totalUnits);
    QStringList parts;
    for (int i = 0; ok && i < htmls.size(); ++i) {
        if (i > 0)
            emit SignalPdfStep(StepConvert, i + 1, htmls.size());
        parts << work.filePath(QStringLiteral("part-%1.pdf").arg(i));
        ok = RunProgram(BaseArguments(htmls.at(i), PageHeightMm, MarginTopMm, MarginBottomMm)
                            << InputArgument(htmls.at(i)) << parts.last(),
                        htmls.at(i), i + 2, totalUnits);
    }
    if (!ok) {
        qWarning() << "Conversion failed!" << (mbCancel ? "cancelled" : "");
        return false;
    }

    const QString temporary = CreateTemporaryBeside(pdf);
    if (temporary.isEmpty()) {
        qWarning() << "Conversion failed!" << "cannot write beside" << pdf;
        return false;
    }
    KPdfPages::Layout layout;
    layout.dbPageHeightPt = PageHeightMm * kPtPerMm;
    layout.dbHeaderBottomPt = (PageHeightMm - headerMm) * kPtPerMm;
    layout.dbFooterTopPt = footerMm * kPtPerMm;
    layout.dbRuleLeftPt = MarginSideMm * kPtPerMm;
    layout.dbRuleRightPt = (PageWidthMm - MarginSideMm) * kPtPerMm;
    layout.dbNumberBaselinePt = 4.0 * kPtPerMm;
    QString err;
    const int lastUnit = totalUnits - 1;
    const KPdfPages::Progress progress = [this, lastUnit, totalUnits](bool bWriting, int iDone, int iTotal) {
        if (mbCancel)
            return false;
        // Stamping is the first half of the last unit, writing the second.
        const int half = (bWriting ? 50 : 0) + 50 * iDone / std::max(1, iTotal);
        ReportProgress((lastUnit * 100 + half) / totalUnits);
        emit SignalPdfStep(bWriting ? StepWrite : StepStamp, iDone, iTotal);
        return true;
    };
    if (!KPdfPages::JoinAndStamp(parts, headerPdf, footerPdf, QStringLiteral("文档"), layout, temporary, err,
                                 progress)) {
        QFile::remove(temporary);
        qWarning() << "Conversion failed!" << err;
        return false;
    }
    // A Cancel that came after the writing keeps the name for what was there.
    if (mbCancel) {
        QFile::remove(temporary);
        qWarning() << "Conversion failed!" << "cancelled";
        return false;
    }
    // rename() replaces an older file of that name in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(pdf).constData()) != 0) {
        QFile::remove(temporary);
        qWarning() << "Conversion failed!" << "cannot rename onto" << pdf;
        return false;
    }
    ReportProgress(100);
    return true;
}

bool KPdf::RunProgram(const QStringList& args, const QString& strInput, int iDoneUnits, int iTotalUnits)
{
    if (mbCancel)
        return false;
    KPdfProgram process;
    QString err;
    // Offscreen, and reading its arguments (paths, title) as UTF-8.
    if (!process.Start(Program(), args, {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("LC_ALL=C.UTF-8")},
                       err)) {
        qWarning() << "Error:" << Program() << "cannot be started:" << err;
        return false;
    }

    // Not a static: a conversion never depends on what may already have
    // been destroyed at the program's end.
    const QRegularExpression percent(QStringLiteral("(\\d{1,3})%"));
    QByteArray pending;
    // The output is a mix of lines (phases, errors, warnings) and a progress
    // bar redrawn after carriage returns ("[====>   ] 40%").
    const auto consume = [&](bool bAll) {
        for (;;) {
            int cut = -1;
            for (int i = 0; i < pending.size(); ++i) {
                if (pending.at(i) == '\r' || pending.at(i) == '\n') {
                    cut = i;
                    break;
                }
            }
            if (cut < 0) {
                if (!bAll || pending.isEmpty())
                    return;
                cut = pending.size();
            }
            const QString line = QString::fromUtf8(pending.left(cut)).trimmed();
            pending.remove(0, cut + 1);
            if (line.isEmpty())
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                QRegularExpressionMatchIterator it = percent.globalMatch(line);
                int value = -1;
                while (it.hasNext())
                    value = it.next().captured(1).toInt();
                if (value >= 0 && value <= 100)
                    ReportProgress((iDoneUnits * 100 + value) / iTotalUnits);
            } else if (line.startsWith(QLatin1String("Error:")) || line.startsWith(QLatin1String("Warning:"))) {
                qWarning().noquote() << line;
            } else {
                qDebug().noquote() << line;
            }
        }
    };

    QElapsedTimer timer;
    timer.start();
    bool bTimedOut = false;
    bool bCancelled = false;
    for (;;) {
        const qint64 left = TimeoutMs() - timer.elapsed();
        bTimedOut = left <= 0;
        bCancelled = mbCancel;
        if (bTimedOut || bCancelled) {
            process.Kill();
            break;
        }
        // A Cancel is seen within this time.
        const bool bMore = process.Read(pending, static_cast<int>(qMin<qint64>(left, 50)));
        consume(!bMore);
        if (!bMore)
            break;
    }
    consume(true);

    if (bCancelled) {
        qWarning() << "Error:" << strInput << "was not converted: cancelled";
        return false;
    }
    if (bTimedOut) {
        qWarning() << "Error:" << strInput << "took longer than" << TimeoutMs() << "ms; the conversion was ended";
        return false;
    }
    if (!process.Succeeded()) {
        // The program can leave a usable-looking file behind; it is not used.
        qWarning() << "Error:" << strInput << "could not be converted, exit code" << process.ExitCode();
        return false;
    }
    return true;
}

void KPdf::ReportProgress(int iPercent)
{
    if (iPercent == miLastProgress)
        return;
    miLastProgress = iPercent;
    qDebug("%3d%%\r", iPercent);
    emit SignalPdfProgress(iPercent);
}
