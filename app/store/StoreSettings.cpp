// The sample store's configuration and settings files: the device catalogue
// ("deviceConfig.xml"), the limit sets ("limit.xml"), and the small settings
// files of the store ("startTestConfig.xml", "languageIndex.xml",
// "LastSaveFile.xml", "soft.xml").
#include "StoreSettings.h"

#include "KAppFolder.h"
#include "KXmlFile.h"
#include "FieldRanges.h"
#include "TriggerCurrentRange.h"
#include "WidgetSave.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const QString kStartTestConfigFile = QStringLiteral("startTestConfig.xml");
const QString kLanguageIndexFile = QStringLiteral("languageIndex.xml");
const QString kLastSaveFile = QStringLiteral("LastSaveFile.xml");
const QString kSoftFile = QStringLiteral("soft.xml");
const QString kDeviceConfigFile = QStringLiteral("deviceConfig.xml");
const QString kLimitFile = QStringLiteral("limit.xml");

// The bound elements of a limit set, in ProductLimit order.
const char* const kLimitNames[16] = {
    "voltageLower",       "voltageUpper",       "currentLower",        "currentUpper",
    "powerLower",         "powerUpper",         "powerFactorLower",    "powerFactorUpper",
    "frequencyLower",     "frequencyUpper",     "EValidEnergyLower",   "EValidEnergyUpper",
    "ETheoryEnergyLower", "ETheoryEnergyUpper", "EInvalidEnergyLower", "EInvalidEnergyUpper",
};

// The ranges the start-test dialog allows; hand-edited files are held to them.
int ClampMs(int iMs, const FieldRanges::IntRange& seconds)
{
    // Holds a millisecond value to a range given in whole seconds; with a range of 1 to 60 s, 500
    // becomes 1000 and 90000 becomes 60000. A value read as 0 from a non-number is raised to the
    // minimum.
    return qBound(seconds.iMin * 1000, iMs, seconds.iMax * 1000);
}

// Reads the name/value entries of a settings file in the application folder; false leaves values
// as the reader left them, and every caller then returns without changing anything.
bool ReadSettings(const QString& strFile, std::vector<ControlValue>& values)
{
    return WidgetSave::ReadValueFromXml(KAppFolder::FilePath(strFile), values);
}

void SaveSettings(const QString& strFile, const std::vector<ControlValue>& values)
{
    WidgetSave::SaveValueToXml(values, KAppFolder::FilePath(strFile));
}

// The settings files store each value as an "edit" control entry with a name, the same form
// WidgetSave reads back.
ControlValue Edit(const QString& strName, const QString& strValue)
{
    return ControlValue(QStringLiteral("edit"), strName, strValue);
}

// The precision attribute of a unit element; a missing one reads 0.
int UnitPrecision(const KXml::Node* node)
{
    return KXml::ToInt(KXml::Attribute(node, "precision"));
}

// The error text of a failed load, parse or write.
QString XmlErrorText(KXml::Result result)
{
    // Maps each failing result to the text passed to the store's SetErr. OpenFailed shares the
    // StdError text, and Ok gives an empty string.
    switch (result) {
    case KXml::Result::NoFile: return StoreSettings::tr("XML文件不存在");
    case KXml::Result::ParseError: return StoreSettings::tr("XML解析错误,抛出解析异常");
    case KXml::Result::OpenFailed: // an unreadable file, as the reader's exception
    case KXml::Result::StdError: return StoreSettings::tr("XML解析错误,抛出解析异常1");
    case KXml::Result::OtherError: return StoreSettings::tr("XML解析错误,抛出解析异常2");
    case KXml::Result::Ok: break;
    }
    return QString();
}

// Loads a file of entries (a root with entry elements). Returns the first
// entry, or null with the error given to the store.
KXml::Node* FirstEntry(SampleData& store, KXml::File& file, const QString& strFile, const char* pszRoot,
                       const char* pszEntry, const QString& strNoRoot, const QString& strNoEntry)
{
    // The first failure stops the load, so the store is given exactly one error: the load's, the
    // missing root's or the missing first entry's.
    const KXml::Result result = file.Load(KAppFolder::FilePath(strFile));
    if (result != KXml::Result::Ok) {
        store.SetErr(XmlErrorText(result));
        return nullptr;
    }
    KXml::Node* root = file.Root(pszRoot);
    if (!root) {
        store.SetErr(strNoRoot);
        return nullptr;
    }
    // Only the first entry is checked here; later entries are reached by the caller through
    // next_sibling with the same name.
    KXml::Node* entry = root->first_node(pszEntry);
    if (!entry)
        store.SetErr(strNoEntry);
    return entry;
}

} // namespace

StoreSettings::StoreSettings(SampleData& store)
    : mStore(store)
{
}

// ---------------------------------------------------------------------------
// Device catalogue
// ---------------------------------------------------------------------------

bool StoreSettings::ReadDeviceConfig()
{
    // The document is held in this local file object, so the returned node is only valid while
    // file lives in this function.
    KXml::File file;
    KXml::Node* first = FirstEntry(mStore, file, kDeviceConfigFile, "deviceConfig", "device",
                                   tr("deviceConfig节点不存在"), tr("device节点不存在"));
    if (!first)
        return false;
    // A device missing any of its six child elements ends the whole read with false. Devices
    // before it are already merged into the catalogue. A bad protocol, unit or precision only
    // skips that device, and the result stays true.
    for (KXml::Node* device = first; device; device = device->next_sibling("device")) {
        KXml::Node* name = device->first_node("name");
        KXml::Node* nameEN = device->first_node("nameEN");
        KXml::Node* protocol = device->first_node("protocolType");
        KXml::Node* voltage = device->first_node("voltageUnit");
        KXml::Node* current = device->first_node("currentUnit");
        KXml::Node* power = device->first_node("powerUnit");
        if (!name || !nameEN || !protocol || !voltage || !current || !power) {
            mStore.SetErr(tr("device中节点数据为空"));
            return false;
        }

        DeviceConfig entry;
        entry.strNameEN = KXml::Text(nameEN);
        entry.strName = KXml::Text(name);
        // The display name starts as the file's name and is replaced below by the catalogue's,
        // when an entry of the same name is already there.
        entry.strDisplayName = entry.strName;
        const int iProtocol = KXml::ToInt(KXml::Text(protocol));
        const QString& n = entry.strName;

        // Protocol numbers outside ProtocolType1 to ProtocolType4 skip the device. A non-numeric
        // text reads 0 through KXml::ToInt and is rejected the same way, unless 0 lies in that
        // range.
        if (iProtocol < ProtocolType1 || iProtocol > ProtocolType4) {
            mStore.SetErr(tr("设备(%1)协议类型(%2)未知").arg(n, QString::number(iProtocol)));
            continue;
        }
        entry.protocolType = EnumProtocolType(iProtocol);

        // Units: the text of unit 0 and of unit 1, in any letter case.
        struct UnitSource {
            KXml::Node* node;
            const char* pszUnit0;
            const char* pszUnit1;
            const char* pszError;
            int* pUnit;
        };
        // Each row names the text that reads unit 0 and the text that reads unit 1, for example
        // "mV" or "MV" gives 0 and "V" gives 1. The first unknown text ends the loop with that
        // unit's error.
        const UnitSource units[3] = {
            {voltage, "mv", "v", QT_TR_NOOP("设备(%1)电压单位(%2)未知"), &entry.iVoltageUnit},
            {current, "ma", "a", QT_TR_NOOP("设备(%1)电流单位(%2)未知"), &entry.iCurrentUnit},
            {power, "w", "kw", QT_TR_NOOP("设备(%1)功率单位(%2)未知"), &entry.iPowerUnit},
        };
        bool bValid = true;
        for (const UnitSource& u : units) {
            const QString text = KXml::Text(u.node);
            const QString lower = text.toLower();
            if (lower == QLatin1String(u.pszUnit0))
                *u.pUnit = 0;
            else if (lower == QLatin1String(u.pszUnit1))
                *u.pUnit = 1;
            else {
                // The error quotes the text as written in the file, not its lower-case form.
                mStore.SetErr(tr(u.pszError).arg(n, text));
                bValid = false;
                break;
            }
        }
        if (!bValid)
            continue;

        // Precisions: the three required ones, then the optional ones that
        // are present with an attribute.
        struct PrecisionSource {
            KXml::Node* node;
            bool bRequired;
            const char* pszError;
        };
        // The row order is the index into entry.precisions, so the three required units fill
        // indexes 0 to 2. A skipped optional row leaves its index at the value DeviceConfig starts
        // with.
        const PrecisionSource sources[8] = {
            {voltage, true, QT_TR_NOOP("设备(%1)电压精度(%2)错误")},
            {current, true, QT_TR_NOOP("设备(%1)电流精度(%2)错误")},
            {power, true, QT_TR_NOOP("设备(%1)功率精度(%2)错误")},
            {device->first_node("powerFactorUnit"), false, QT_TR_NOOP("设备(%1)功率因数精度(%2)错误")},
            {device->first_node("frquencyUnit"), false, QT_TR_NOOP("设备(%1)频率精度(%2)错误")},
            {device->first_node("validElecticEnergyUnit"), false, QT_TR_NOOP("设备(%1)有效电能量精度(%2)错误")},
            {device->first_node("theoryElecticEnergyUnit"), false, QT_TR_NOOP("设备(%1)理论电能量精度(%2)错误")},
            {device->first_node("invalidElecticEnergyUnit"), false, QT_TR_NOOP("设备(%1)无功电能量精度(%2)错误")},
        };
        for (int i = 0; i < 8 && bValid; ++i) {
            const PrecisionSource& s = sources[i];
            // A required unit without a precision attribute still passes: UnitPrecision reads it
            // as 0, which lies within 0 to 6.
            if (!s.bRequired && (!s.node || !s.node->first_attribute("precision")))
                continue;
            const int iPrecision = UnitPrecision(s.node);
            // Precisions outside 0 to 6 skip the device. Indexes filled before the failing one are
            // dropped with the local entry.
            if (iPrecision < 0 || iPrecision > 6) {
                mStore.SetErr(tr(s.pszError).arg(n, QString::number(iPrecision)));
                bValid = false;
                break;
            }
            entry.precisions[size_t(i)] = iPrecision;
        }
        if (!bValid)
            continue;

        // Merge by name; a replaced entry keeps the name it is shown under.
        QVector<DeviceConfig>& catalogue = mStore.DeviceConfigs();
        // Names are compared exactly, so entries differing only in letter case are kept as
        // separate devices.
        auto it = std::find_if(catalogue.begin(), catalogue.end(),
                               [&n](const DeviceConfig& c) { return c.strName == n; });
        if (it != catalogue.end()) {
            // The replaced entry's display name is carried over before the whole entry is
            // overwritten; every other field comes from the file.
            entry.strDisplayName = it->strDisplayName;
            *it = entry;
        } else {
            catalogue.append(entry);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Limit sets
// ---------------------------------------------------------------------------

QVector<ProductLimit> StoreSettings::ReadLimitXml()
{
    // When the file, its root or its first limit entry is missing, first is null, the loop does
    // not run, and an empty list is returned with the error already set.
    QVector<ProductLimit> sets;
    KXml::File file;
    KXml::Node* first = FirstEntry(mStore, file, kLimitFile, "root", "limit", tr("root节点不存在"), tr("limit节点不存在"));
    // A limit without a product element, or missing any of the 16 bound elements, is left out of
    // the result. Each missing bound sets the error again.
    for (KXml::Node* limit = first; limit; limit = limit->next_sibling("limit")) {
        KXml::Node* product = limit->first_node("product");
        if (!product) {
            mStore.SetErr(tr("limit节点中产品名称为空"));
            continue;
        }
        QVector<double> bounds;
        bounds.reserve(16);
        bool bComplete = true;
        for (const char* name : kLimitNames) {
            KXml::Node* node = limit->first_node(name);
            if (!node) {
                mStore.SetErr(tr("limit节点中缺少节点"));
                bComplete = false;
                // The loop goes on after a missing bound so that each missing one is reported, but
                // bComplete keeps the set out of the result.
                continue;
            }
            // The limit dialog takes only numbers: "nan" or "inf" typed into
            // the file would defeat every comparison, so they read 0.
            const double dbValue = KXml::ToDouble(KXml::Text(node));
            bounds.append(std::isfinite(dbValue) ? dbValue : 0.0);
        }
        if (bComplete)
            sets.append(ProductLimit(KXml::Text(product), bounds));
    }
    return sets;
}

// Rebuilds the whole file from sets, so any limit not in sets is gone from the file after a
// successful save.
bool StoreSettings::SaveLimitXml(QVector<ProductLimit> sets)
{
    KXml::Document doc;
    KXml::AddDeclaration(doc);
    KXml::Node* root = KXml::AddElement(doc, &doc, "root");
    for (const ProductLimit& set : sets) {
        KXml::Node* limit = KXml::AddElement(doc, root, "limit");
        KXml::AddElement(doc, limit, "product", set.first);
        // A set with fewer than 16 bounds writes only those it has. ReadLimitXml then drops that
        // set, because bounds are missing.
        const int n = qMin(set.second.size(), 16);
        for (int i = 0; i < n; ++i)
            KXml::AddElement(doc, limit, kLimitNames[i], KXml::FixedText(set.second[i]));
    }
    // A file that cannot be opened or created gets its own message; any other failing result uses
    // the shared XML texts.
    const KXml::Result result = KXml::Save(doc, KAppFolder::FilePath(kLimitFile));
    if (result == KXml::Result::OpenFailed) {
        mStore.SetErr(tr("打开limit.xml文件失败或者创建失败"));
        return false;
    }
    if (result != KXml::Result::Ok) {
        mStore.SetErr(XmlErrorText(result));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The store's settings files
// ---------------------------------------------------------------------------

void StoreSettings::ReadStartTestConfig()
{
    std::vector<ControlValue> values;
    if (!ReadSettings(kStartTestConfigFile, values))
        return;
    // The energy flag starts at the store's current value, so a file without the entry leaves it
    // unchanged. It is set once after the loop.
    bool bCalc = mStore.IsCalcElectricEnergy();
    for (const ControlValue& v : values) {
        const QString& name = std::get<1>(v);
        const QString& value = std::get<2>(v);
        // Entries with other names are ignored, and names not in the file keep the store's current
        // values.
        if (name == QLatin1String("mIntervalTimeMs"))
            mStore.SetIntervalTimeMs(ClampMs(value.toInt(), FieldRanges::kIntervalS));
        else if (name == QLatin1String("miTriggerDurationTimeMs"))
            mStore.SetTriggerDurationTimeMs(ClampMs(value.toInt(), FieldRanges::kTriggerDurationS));
        else if (name == QLatin1String("mdbTriggerCurrentMa"))
            mStore.SetTriggerCurrentMa(TriggerCurrentRange::ClampMa(value.toDouble()));
        else if (name == QLatin1String("mbCalcElectricEnergy"))
            bCalc = value.toInt() != 0;
    }
    mStore.SetCalcElectricEnergy(bCalc);
}

void StoreSettings::SaveStartTestConfig()
{
    // The trigger current in its shortest exact form, so that it reads back
    // to the same double.
    SaveSettings(kStartTestConfigFile,
                 {Edit(QStringLiteral("mIntervalTimeMs"), QString::number(mStore.IntervalTimeMs())),
                  Edit(QStringLiteral("miTriggerDurationTimeMs"), QString::number(mStore.TriggerDurationTimeMs())),
                  Edit(QStringLiteral("mdbTriggerCurrentMa"),
                       QString::number(mStore.TriggerCurrentMa(), 'g', QLocale::FloatingPointShortest)),
                  Edit(QStringLiteral("mbCalcElectricEnergy"),
                       mStore.IsCalcElectricEnergy() ? QStringLiteral("1") : QStringLiteral("0"))});
}

// QString::toInt gives 0 for text that is not a number, so a malformed value reads as index 0, not
// -1.
int StoreSettings::ReadLanguageIndex()
{
    std::vector<ControlValue> values;
    if (!ReadSettings(kLanguageIndexFile, values))
        return -1;
    const QString* value = WidgetSave::FindValue(values, QStringLiteral("language"));
    if (!value || value->isEmpty())
        return -1;
    return value->toInt();
}

void StoreSettings::SaveLanguageIndex(int iIndex)
{
    SaveSettings(kLanguageIndexFile, {Edit(QStringLiteral("language"), QString::number(iIndex))});
}

QString StoreSettings::ReadLastSaveFolder()
{
    std::vector<ControlValue> values;
    if (!ReadSettings(kLastSaveFile, values))
        return QString();
    const QString* value = WidgetSave::FindValue(values, QStringLiteral("filePath"));
    if (!value || value->isEmpty())
        return QString();
    // The last separator of either kind is kept in the folder: "D:\data\run.db" gives "D:\data\".
    // A path with no separator yields an empty string.
    const int cut = qMax(value->lastIndexOf(QLatin1Char('/')), value->lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return QString();
    const QString folder = value->left(cut + 1);
    // A folder that no longer exists reads as empty, the same as a missing entry.
    return QDir(folder).exists() ? folder : QString();
}

void StoreSettings::SaveLastSaveFile(QString strPath)
{
    SaveSettings(kLastSaveFile, {Edit(QStringLiteral("filePath"), strPath)});
}

void StoreSettings::ReadSoftConfig()
{
    std::vector<ControlValue> values;
    if (!ReadSettings(kSoftFile, values))
        return;
    const QString* value = WidgetSave::FindValue(values, QStringLiteral("showCompany"));
    // An empty or missing value keeps the flag as it was, which is false when nothing has set it.
    if (value && !value->isEmpty())
        mbShowCompany = value->toInt() != 0;
}
