/*
 * Sets up the print settings dialog and keeps its settings. The constructor fixes the form's size,
 * restores "printSetting.xml", loads a logo, and hides the check boxes and previews that the test
 * mode or a store without energy cannot fill. A footer line or title stored as a default text, in
 * either language, is swapped for that field's default in the language in force (FollowLanguage).
 * This happens on load and for a page's settings in automatic mode. The previews are bound to the
 * sample store and rescaled after a delay on the desktop, or just before an automatic print.
 */
#include "WidgetPrintSet.h"
#include "ui_WidgetPrintSet.h"

#include "KAppFolder.h"
#include "KCurveChart.h"
#include "KModal.h"
#include "KPdf.h"
#include "SampleData.h"
#include "WidgetPrintSetDocument.h"
#include "QtKLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// Resolved in the application folder by KAppFolder::FilePath at each read and write.
const char* const kSettingFile = "printSetting.xml";

// The 21 controls of "printSetting.xml", in the file's order.
const std::vector<std::pair<QString, QString>>& SettingControls()
{
    // Built once, on the first call: each entry pairs a kind tag, "edit" or "check", with the
    // control's object name. The 14 edits come first, then the 7 check boxes.
    static const std::vector<std::pair<QString, QString>> controls = [] {
        std::vector<std::pair<QString, QString>> list;
        for (const char* name :
             {"lineEditLogoPath", "lineEdit_PHT1", "lineEdit_PHT2", "lineEdit_PHT3", "lineEdit_PHT4", "lineEdit_PFLT1",
              "lineEdit_PFLT2", "lineEdit_PFLT3", "lineEdit_PFLT4", "lineEdit_PFRT1", "lineEdit_PFRT2", "lineEdit_PFRT3",
              "lineEdit_PFRT4", "lineEditMainTitle"})
            list.emplace_back(QStringLiteral("edit"), QString::fromLatin1(name));
        for (const char* name : {"checkBoxHistory", "checkBoxEnergy", "checkBoxVoltageChart", "checkBoxCurrentChart",
                                 "checkBoxPowerChart", "checkBoxPowerFactorChart", "checkBoxEnergyChart"})
            list.emplace_back(QStringLiteral("check"), QString::fromLatin1(name));
        return list;
    }();
    return controls;
}

// Footer lines and title as the form brings them, by field, in both
// languages (the English is the form's translation of the Chinese).
struct DefaultText {
    const char* field;
    const char* chinese;
    const char* english;
};
// QT_TRANSLATE_NOOP only marks the Chinese for translation. The English is kept as a literal so
// that a value saved while the English text was shown is still recognised as a default.
const std::array<DefaultText, 9> kDefaultTexts{{
    {"lineEdit_PFLT1", QT_TRANSLATE_NOOP("WidgetPrintSet", "测试环境：Tx:25℃, Ti:25℃, R.H.:60%"),
     "testing environment: Tx:25℃, Ti:25℃, R.H.:60%"},
    {"lineEdit_PFLT2", QT_TRANSLATE_NOOP("WidgetPrintSet", "测试单位："), "The test Company:"},
    {"lineEdit_PFLT3", QT_TRANSLATE_NOOP("WidgetPrintSet", "测试员："), "Tester:"},
    {"lineEdit_PFLT4", QT_TRANSLATE_NOOP("WidgetPrintSet", "产品型号："), "Product model:"},
    {"lineEdit_PFRT1", QT_TRANSLATE_NOOP("WidgetPrintSet", "测试设备：{设备类型}"), "The device under test:{DeviceType}"},
    {"lineEdit_PFRT2", QT_TRANSLATE_NOOP("WidgetPrintSet", "测试时间：{日期}"), "Test Date: {DATE}"},
    {"lineEdit_PFRT3", QT_TRANSLATE_NOOP("WidgetPrintSet", "核验："), "check:"},
    {"lineEdit_PFRT4", QT_TRANSLATE_NOOP("WidgetPrintSet", "产品编号："), "Product number:"},
    {"lineEditMainTitle", QT_TRANSLATE_NOOP("WidgetPrintSet", "测试报告"), "Test Report"},
}};

// A stored value equal to one of the defaults, in either language.
bool IsDefaultText(const QString& strValue)
{
    // Compares with the raw literals, not with their translations: a stored "Tester:" matches
    // whatever language is in force.
    return std::any_of(kDefaultTexts.begin(), kDefaultTexts.end(), [&](const DefaultText& text) {
        return strValue == QString::fromUtf8(text.chinese) || strValue == QString::fromUtf8(text.english);
    });
}

} // namespace

WidgetPrintSet::WidgetPrintSet(bool bAutoPrint, PrintParts parts, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WidgetPrintSet)
    , mParts(std::move(parts))
    , m_bAutoPrint(bAutoPrint)
{
    ui->setupUi(this);
    // The dialog keeps only its close button: no minimize, maximize or help button.
    setWindowFlags(windowFlags() &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    // The form's size, or what its texts need in the language and fonts in
    // force when that is more: nothing is cut off or pressed together.
    setFixedSize(minimumSizeHint().expandedTo(QSize(757, 560)));

    // textEdited fires only on typing, not on setText, so LoadLogo's own setText does not come
    // back here.
    connect(ui->lineEditLogoPath, &QLineEdit::textEdited, this, &WidgetPrintSet::SlotTextEdited);
    connect(ui->lineEditLogoPath, &QLineEdit::editingFinished, this, &WidgetPrintSet::SlotEditingFinished);

    // Runs before the logo is chosen, so the path edit already holds the stored path.
    LoadSetting();

    const QString logo = ui->lineEditLogoPath->text();
    // No stored path: the application folder's logo.png is used only when it exists, and a failure
    // is not reported.
    if (logo.isEmpty()) {
        const QString defaultLogo = KAppFolder::FilePath(QStringLiteral("logo.png"));
        if (QFile::exists(defaultLogo))
            LoadLogo(defaultLogo, false);
    } else {
        LoadLogo(logo, false);
    }

    const SampleData* data = mParts.store.data();
    // A current-sum test has no power or power factor charts: their boxes are unchecked and
    // hidden, together with previews 3 and 4.
    const bool bCurrentSum = data->TestMode() == TestModeCurrentSum;
    for (QCheckBox* box : {ui->checkBoxPowerChart, ui->checkBoxPowerFactorChart}) {
        box->setChecked(!bCurrentSum);
        box->setVisible(!bCurrentSum);
    }
    ui->mChartPreview3->setVisible(!bCurrentSum);
    ui->mChartPreview4->setVisible(!bCurrentSum);

    // Without energy values the energy table and chart are switched off and preview 5 is hidden.
    if (!data->IsCalcElectricEnergy()) {
        for (QCheckBox* box : {ui->checkBoxEnergy, ui->checkBoxEnergyChart}) {
            box->setChecked(false);
            box->setVisible(false);
        }
        ui->mChartPreview5->setVisible(false);
    }

    // One-shot tests get no chart previews: every chart box is hidden, its checked state as
    // loaded, and the tab bar is hidden.
    if (data->TestMode() == TestModeOneShot) {
        for (QCheckBox* box : {ui->checkBoxVoltageChart, ui->checkBoxCurrentChart, ui->checkBoxPowerChart,
                               ui->checkBoxPowerFactorChart, ui->checkBoxEnergyChart})
            box->setVisible(false);
        ui->tabWidget->tabBar()->setVisible(false);
    } else {
        InitChartPreview();
        // In automatic mode SlotTimeoutDelayAutoPrint rescales the previews instead, right before
        // it prints.
        if (!m_bAutoPrint)
            QTimer::singleShot(mParts.iPreviewDelayMs, this, &WidgetPrintSet::SlotTimeoutDelay);
    }

    connect(ui->BtnCancel, &QPushButton::clicked, this, &WidgetPrintSet::CancelPrint);
    // Cancel is hidden between prints.
    ui->BtnCancel->hide();
}

void WidgetPrintSet::LoadSetting()
{
    std::vector<ControlValue> values;
    // An unreadable file leaves every control at the form's default.
    if (!WidgetSave::ReadValueFromXml(KAppFolder::FilePath(QString::fromLatin1(kSettingFile)), values))
        return;
    FollowLanguage(values);
    WidgetSave::SetValueToWidget(this, values);
}

void WidgetPrintSet::FollowLanguage(std::vector<ControlValue>& values)
{
    for (ControlValue& value : values) {
        // Only a default text is replaced; anything the user typed is kept as stored.
        if (!IsDefaultText(std::get<2>(value)))
            continue;
        // The field's own default, whichever default was stored for it (the
        // other fields' default is empty).
        const QString strName = std::get<1>(value);
        // Example: "Tester:" stored in lineEdit_PFLT3 becomes the translation of "测试员：". The same
        // text stored in a header line, which has no entry here, becomes empty.
        const auto field = std::find_if(kDefaultTexts.begin(), kDefaultTexts.end(),
                                        [&](const DefaultText& text) { return strName == QLatin1String(text.field); });
        std::get<2>(value) = field != kDefaultTexts.end()
                                 ? QCoreApplication::translate("WidgetPrintSet", field->chinese)
                                 : QString();
    }
}

void WidgetPrintSet::SaveSetting()
{
    // Writes the current values of the 21 controls in SettingControls' order.
    WidgetSave::SaveWidgetToXml(this, SettingControls(), KAppFolder::FilePath(QString::fromLatin1(kSettingFile)));
}

bool WidgetPrintSet::ReadPrintSetting(std::vector<ControlValue>& values)
{
    return WidgetSave::ReadValueFromXml(KAppFolder::FilePath(QString::fromLatin1(kSettingFile)), values);
}

void WidgetPrintSet::ApplySetting(const std::vector<ControlValue>& values)
{
    // On the desktop every value is applied as given, the logo path included, with no language
    // swap.
    if (!m_bAutoPrint) {
        WidgetSave::SetValueToWidget(this, values);
        return;
    }
    std::vector<ControlValue> applied;
    // Values are matched by object name, so the logo edit's entry is dropped whatever its
    // position.
    std::copy_if(values.begin(), values.end(), std::back_inserter(applied), [this](const ControlValue& value) {
        return std::get<1>(value) != ui->lineEditLogoPath->objectName();
    });
    // A page's form opened before the language changed prints in the
    // language in force, as the desktop's does.
    FollowLanguage(applied);
    WidgetSave::SetValueToWidget(this, applied);
}

void WidgetPrintSet::InitChartPreview()
{
    // Five previews: indexes 0 to 3 show graphs 1 to 4, and index 4 shows graph 6 (energy).
    m_charts = {ui->mChartPreview1, ui->mChartPreview2, ui->mChartPreview3, ui->mChartPreview4, ui->mChartPreview5};
    const QSharedPointer<SampleData>& data = mParts.store;
    for (int i = 0; i < m_charts.size(); ++i) {
        KCurveChart* chart = m_charts.at(i);
        chart->setGraphDatas(data);
        // Example: i = 4 gives graph 6; i = 2 gives graph 3.
        const int graphId = i < 4 ? i + 1 : 6;
        chart->setGraphId(graphId);
        if (graphId == 6)
            chart->setTitle(tr("电能量(kW·h)") + tr("曲线"));
        else
            chart->setTitle(data->TupleTitle(graphId, true) + tr("曲线"));
        chart->keyTicker()->setTickLabels(true);
        chart->valueTicker()->setSubTicks(true);
        chart->setClickEnabled(false);
        chart->setDragEnabled(false);
        chart->setScrollEnabled(false);
        chart->setZoomEnabled(false);
        chart->setFramePen(QPen(Qt::NoPen));
        chart->setLocaleC();
        // Sets the key axis to 0 to 60 at first; RescalePreviews later fits it to the test.
        chart->keyTicker()->setRange({0.0, 60.0});
        // Only the energy chart shows a legend.
        chart->setShowLegend(i == 4);
    }
}

void WidgetPrintSet::RescalePreviews()
{
    const bool bEnergy = mParts.store->IsCalcElectricEnergy();
    for (int i = 0; i < m_charts.size(); ++i) {
        // The energy preview is hidden without energy values, so it is not rescaled.
        if (i == 4 && !bEnergy)
            continue;
        m_charts.at(i)->rescaleAxes(true);
    }
}

void WidgetPrintSet::SlotTimeoutDelay()
{
    RescalePreviews();
    for (KCurveChart* chart : qAsConst(m_charts))
        chart->update();
}

void WidgetPrintSet::LoadLogo(QString strPath, bool bShowError)
{
    // Cleared first, so a failed load leaves the label empty while the path edit keeps its text.
    ui->label_logo->clear();
    QImage image;
    if (!image.load(strPath)) {
        if (bShowError)
            KModal::Message(this, QMessageBox::Warning, tr("提示"), tr("LOGO图片打开失败！"));
        return;
    }
    // Before the dialog is first shown the label still has its initial size.
    const QSize box = ui->label_logo->size().expandedTo(ui->label_logo->minimumSize());
    const double rh = static_cast<double>(image.height()) / box.height();
    const double rw = static_cast<double>(image.width()) / box.width();
    // Fits the image inside the box, keeping its proportions. Example: 400 x 200 into 200 x 80
    // gives rh 2.5 and rw 2, so 160 x 80.
    const QSize fitted = rh > rw ? QSize(static_cast<int>(image.width() / rh), box.height())
                                 : QSize(box.width(), static_cast<int>(image.height() / rw));
    ui->label_logo->setPixmap(
        QPixmap::fromImage(image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    // setText does not emit textEdited, so this does not call LoadLogo again.
    ui->lineEditLogoPath->setText(strPath);
}

void WidgetPrintSet::on_BtnBrowse_clicked()
{
    const QString path =
        KModal::OpenFileName(this, tr("打开LOGO文件"), QString(), QStringLiteral("Images (*.png *.bmp *.jpg)"));
    if (path.isEmpty())
        return;
    // Only an excerpt of the chosen path is logged.
    qDebug().noquote() << QtKLog::Excerpt(path);
    LoadLogo(path, true);
}

void WidgetPrintSet::SlotTextEdited(QString strText)
{
    qDebug().noquote() << "SlotTextEdited:" << QtKLog::Excerpt(strText);
    // Each keystroke tries a load without a message; a path that does not load yet just leaves the
    // label empty.
    LoadLogo(strText, false);
}

void WidgetPrintSet::SlotEditingFinished()
{
    qDebug() << "finish signal";
}

void WidgetPrintSet::ShowMsg(QString strMsg, int iType)
{
    // In automatic mode every level but 1 (success) ends the dialog as rejected once the message
    // has gone out.
    if (m_bAutoPrint) {
        emit StatusMsg(strMsg, iType);
        if (iType != 1)
            reject();
        return;
    }
    // Desktop: levels 0 and 1 show an information box, 2 and 3 a warning, and other levels show
    // nothing.
    if (iType == 0 || iType == 1)
        KModal::Message(this, QMessageBox::Information, tr("提示"), strMsg);
    else if (iType == 2 || iType == 3)
        KModal::Message(this, QMessageBox::Warning, tr("提示"), strMsg);
}

void WidgetPrintSet::AutoPrint(QString strPdfPath)
{
    // Switches the dialog to automatic mode however it was built; show() opens it without
    // modality.
    m_bAutoPrint = true;
    m_strPdfPath = strPdfPath;
    show();
    QTimer::singleShot(mParts.iAutoPrintDelayMs, this, &WidgetPrintSet::SlotTimeoutDelayAutoPrint);
}

void WidgetPrintSet::SlotTimeoutDelayAutoPrint()
{
    // One-shot tests never set up previews, so there is nothing to rescale.
    if (mParts.store->TestMode() != TestModeOneShot)
        RescalePreviews();
    on_BtnPrint_clicked();
}
