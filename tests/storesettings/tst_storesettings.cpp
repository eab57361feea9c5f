/*
 * Tests StoreSettings, which reads and writes settings XML files in the test application folder
 * for a SampleData store: the start-test config, language index, last save folder, soft config,
 * device catalogue and limit sets. Each test builds a TestAppFolder and fills it with records
 * written through WidgetSave or with raw bytes. It then reads them through a StoreSettings bound
 * to a fresh SampleData and checks the store's values, LastErr text and SignalErr emissions. The
 * round trip runs a second time under a comma-decimal locale, so writing and parsing numbers must
 * not follow the locale. The limit save test caps file size with RLIMIT_FSIZE to make a write fail
 * part way.
 */
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "SampleData.h"
#include "StoreSettings.h"
#include "TestSupport.h"
#include "WidgetSave.h"

using Records = std::vector<ControlValue>;

namespace {

// Replaces any earlier content. A failed open is recorded as a test failure, but QVERIFY returns
// only from this helper, so the caller keeps running.
void WriteFile(const QString& strPath, const QByteArray& content)
{
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// An unreadable or missing file reads as an empty array, so a comparison with expected bytes also
// shows absence.
QByteArray ReadFile(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes records in the ControlValue XML format that StoreSettings reads back; tests pass the same
// bare file names they later open through folder.FilePath.
void WriteSettings(const QString& strFile, const Records& records)
{
    QVERIFY(WidgetSave::SaveValueToXml(records, strFile));
}

// The control name is the key StoreSettings looks up; names it does not know, such as "unknown" or
// "other", are ignored.
ControlValue Edit(const char* name, const QString& value)
{
    return ControlValue(QStringLiteral("edit"), QString::fromUtf8(name), value);
}

// One <device> element of deviceConfig.xml.
QByteArray Device(const QByteArray& name, const QByteArray& protocol = "1", const QByteArray& voltage = "<voltageUnit precision=\"2\">v</voltageUnit>",
                  const QByteArray& extra = QByteArray())
{
    // Defaults give a valid device: protocol 1, voltage "v" with precision 2, current "ma" with
    // precision 1 and power "w" with precision 3. Extra goes after powerUnit, for optional units
    // such as powerFactorUnit. nameEN is always name plus " EN", which catalogueMergeByName
    // expects as the English display name.
    return "<device><name>" + name + "</name><nameEN>" + name + " EN</nameEN><protocolType>" + protocol
           + "</protocolType>" + voltage
           + "<currentUnit precision=\"1\">ma</currentUnit><powerUnit precision=\"3\">w</powerUnit>" + extra
           + "</device>";
}

QByteArray Catalogue(const QByteArray& devices)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><deviceConfig>" + devices + "</deviceConfig>";
}

QStringList Names(const QVector<DeviceConfig>& configs)
{
    QStringList names;
    for (const DeviceConfig& c : configs)
        names << c.strName;
    return names;
}

// Sixteen values, one limit set's worth, stepping by 1.25: Bounds(1) is 1, 2.25, 3.5 … 19.75, so
// its first two values are the "1.000000" and "2.250000" that limitSetsSkipped rewrites.
QVector<double> Bounds(double dbBase)
{
    QVector<double> v;
    for (int i = 0; i < 16; ++i)
        v << dbBase + i * 1.25;
    return v;
}

} // namespace

class TestStoreSettings : public QObject
{
    Q_OBJECT

    // Every settings round trip; run again under a comma-decimal locale.
    void SettingsRoundTrip()
    {
        TestAppFolder folder;
        SampleData store;
        StoreSettings settings(store);
        store.SetIntervalTimeMs(1500);
        store.SetTriggerDurationTimeMs(2000);
        store.SetTriggerCurrentMa(0.000001);
        store.SetCalcElectricEnergy(true);
        settings.SaveStartTestConfig();
        const QByteArray config = ReadFile(folder.FilePath(QStringLiteral("startTestConfig.xml")));
        // The tiny current is written in shortest round-trip form ("1e-06"), not with a fixed
        // count of decimals that would round it to zero.
        QVERIFY(config.contains("<value>1e-06</value>"));
        QVERIFY2(config.contains("<value>1500</value>") && config.contains("<value>2000</value>"), config.constData());

        SampleData other;

        StoreSettings otherSettings(other);
        QSignalSpy energy(&other, &SampleData::SignalCalcElectricEnergyChanged);
        otherSettings.ReadStartTestConfig();
        QCOMPARE(other.IntervalTimeMs(), 1500);
        QCOMPARE(other.TriggerDurationTimeMs(), 2000);
        QCOMPARE(other.TriggerCurrentMa(), 0.000001);
        QVERIFY(other.IsCalcElectricEnergy());
        // The energy flag goes from false to true, so exactly one change signal is expected;
        // reading the same file again must not repeat it.
        QCOMPARE(energy.count(), 1);
        otherSettings.ReadStartTestConfig(); // unchanged flag: no signal
        QCOMPARE(energy.count(), 1);

        // Full precision: 0.1 + 0.2 comes back as the same double.
        store.SetTriggerCurrentMa(0.1 + 0.2);
        settings.SaveStartTestConfig();
        otherSettings.ReadStartTestConfig();
        // 0.1 + 0.2 is 0.30000000000000004, so exact equality holds only if all 17 significant
        // digits are written and parsed back.
        QCOMPARE(other.TriggerCurrentMa(), 0.1 + 0.2);

        // Limit sets with special characters and fractions.
        const QVector<ProductLimit> sets{{QStringLiteral("灯 A&B <1>"), Bounds(0.5)},
                                         {QStringLiteral("empty"), Bounds(-3.75)}};
        QVERIFY(settings.SaveLimitXml(sets));
        const QByteArray text = ReadFile(folder.FilePath(QStringLiteral("limit.xml")));
        // Limit values use fixed six-decimal text, unlike the start-test config, and a minus sign
        // survives.
        QVERIFY(text.contains("<voltageLower>0.500000</voltageLower>"));
        QVERIFY(text.contains("<voltageLower>-3.750000</voltageLower>"));
        // Comparing the whole vector proves that names with &, <, > and CJK characters survive XML
        // escaping unchanged.
        QCOMPARE(settings.ReadLimitXml(), sets);
    }

private slots:
    void settingsRoundTrip() { SettingsRoundTrip(); }

    void settingsRoundTripCommaLocale()
    {
        CommaDecimalLocale comma;
        QVERIFY2(comma.IsActive(), qPrintable(comma.Error()));
        // In this locale 1500.5 formats with '.' grouping and a ',' decimal, so a pass below shows
        // that the files' "1e-06" and "0.500000" are not locale formatted.
        QCOMPARE(QLocale().toString(1500.5, 'f', 1), QStringLiteral("1.500,5")); // really in force
        SettingsRoundTrip();
    }

    void startTestConfigClampedAndBadValues()
    {
        TestAppFolder folder;
        // The expected values trace as follows: the interval's later "abc" replaces 99999999 and
        // parses to 0, the duration -5 is raised to 0, 500000 mA is cut to 100000, "2" counts as
        // true, and "unknown" is skipped.
        WriteSettings(QStringLiteral("startTestConfig.xml"),
                      {Edit("mIntervalTimeMs", QStringLiteral("99999999")),
                       Edit("miTriggerDurationTimeMs", QStringLiteral("-5")),
                       Edit("mdbTriggerCurrentMa", QStringLiteral("500000")),
                       Edit("mbCalcElectricEnergy", QStringLiteral("2")),
                       Edit("unknown", QStringLiteral("1")),
                       Edit("mIntervalTimeMs", QStringLiteral("abc"))}); // later duplicate wins
        SampleData store;
        StoreSettings settings(store);
        settings.ReadStartTestConfig();
        QCOMPARE(store.IntervalTimeMs(), 0);
        QCOMPARE(store.TriggerDurationTimeMs(), 0);
        QCOMPARE(store.TriggerCurrentMa(), 100000.0); // 100 A, the top
        QVERIFY(store.IsCalcElectricEnergy());

        // 7200000 ms is cut to 3600000, and "nan" becomes 0 rather than being kept.
        WriteSettings(QStringLiteral("startTestConfig.xml"), {Edit("mIntervalTimeMs", QStringLiteral("7200000")),
                                                              Edit("mdbTriggerCurrentMa", QStringLiteral("nan"))});
        settings.ReadStartTestConfig();
        QCOMPARE(store.IntervalTimeMs(), 3600000);
        QCOMPARE(store.TriggerCurrentMa(), 0.0);

        // A missing file changes nothing.
        QFile::remove(folder.FilePath(QStringLiteral("startTestConfig.xml")));
        settings.ReadStartTestConfig();
        QCOMPARE(store.IntervalTimeMs(), 3600000);
    }

    void languageIndex_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        // Rows trace as: no file or an empty value gives -1, and text that is not a number gives
        // 0. In the data below the first "language" record decides, since a later "0" does not
        // change the "1" row, unlike the later duplicate that wins in startTestConfig.xml.
        QTest::newRow("no file") << false << "" << -1;
        QTest::newRow("empty") << true << "" << -1;
        QTest::newRow("not a number") << true << "abc" << 0;
        QTest::newRow("english") << true << "1" << 1;
    }

    void languageIndex()
    {
        QFETCH(bool, file);
        QFETCH(QString, value);
        QFETCH(int, expected);
        TestAppFolder folder;
        if (file)
            WriteSettings(QStringLiteral("languageIndex.xml"), {Edit("other", QStringLiteral("1")), Edit("language", value),
                                                                Edit("language", QStringLiteral("0"))});
        SampleData store;
        StoreSettings settings(store);
        QCOMPARE(settings.ReadLanguageIndex(), expected);
        // Saving overwrites whatever record the file held, including the odd duplicates written
        // above.
        settings.SaveLanguageIndex(1);
        QCOMPARE(settings.ReadLanguageIndex(), 1);
    }

    void lastSaveFolder()
    {
        TestAppFolder folder;
        SampleData store;
        StoreSettings settings(store);
        QCOMPARE(settings.ReadLastSaveFolder(), QString());
        QVERIFY(QDir().mkpath(folder.FilePath(QStringLiteral("报告/sub"))));
        const QString path = folder.FilePath(QStringLiteral("报告/sub/a.pdf"));
        settings.SaveLastSaveFile(path);
        // The saved file's folder comes back with a trailing slash, and the non-ASCII path is kept
        // intact.
        QCOMPARE(settings.ReadLastSaveFolder(), folder.FilePath(QStringLiteral("报告/sub/")));
        QVERIFY(QDir(folder.FilePath(QStringLiteral("报告"))).removeRecursively());
        // Once the folder no longer exists the saved value reads as empty, and a bare file name
        // with no folder gives empty too.
        QCOMPARE(settings.ReadLastSaveFolder(), QString());
        settings.SaveLastSaveFile(QStringLiteral("a.pdf"));
        QCOMPARE(settings.ReadLastSaveFolder(), QString());
    }

    void softConfig()
    {
        TestAppFolder folder;
        SampleData store;
        StoreSettings settings(store);
        // The default TestAppFolder already holds installed files: soft.xml, deviceConfig.xml and
        // limit.xml, which installedCatalogue and limitSaveFailureKeepsOldFile rely on.
        settings.ReadSoftConfig(); // the installed file has the flag off
        QVERIFY(!settings.IsShowCompany());
        WriteSettings(QStringLiteral("soft.xml"), {Edit("showCompany", QStringLiteral("1"))});
        settings.ReadSoftConfig();
        QVERIFY(settings.IsShowCompany());
        // An empty value keeps the previous true instead of reading as false.
        WriteSettings(QStringLiteral("soft.xml"), {Edit("showCompany", QString())});
        settings.ReadSoftConfig();
        QVERIFY(settings.IsShowCompany());
    }

    void installedCatalogue()
    {
        TestAppFolder folder;
        SampleData store;
        StoreSettings settings(store);
        QVERIFY(settings.ReadDeviceConfig());
        // The installed catalogue lists protocols 1 to 4 in order; display names equal the names
        // until UpdateDeviceNames picks English.
        QCOMPARE(store.DeviceConfigs().size(), 4);
        for (int i = 0; i < 4; ++i) {
            const DeviceConfig& c = store.DeviceConfigs()[i];
            QCOMPARE(int(c.protocolType), i + 1);
            QCOMPARE(c.strDisplayName, c.strName);
            QCOMPARE(c.strNameEN, QStringLiteral("Power meter type %1").arg(i + 1));
        }
        QVERIFY(!settings.ReadLimitXml().isEmpty());
    }

    void catalogueMergeByName()
    {
        TestAppFolder folder;
        WriteFile(folder.FilePath(QStringLiteral("deviceConfig.xml")), Catalogue(Device("甲") + Device("乙", "2")));
        SampleData store;
        StoreSettings settings(store);
        QVERIFY(settings.ReadDeviceConfig());
        // The second read merges by name, so the list stays at two devices rather than four.
        // Display names follow the English choice made before it, giving "乙 EN".
        store.UpdateDeviceNames(true);
        QVERIFY(settings.ReadDeviceConfig());
        QCOMPARE(Names(store.DeviceConfigs()), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        QCOMPARE(store.DeviceConfigs()[1].strDisplayName, QStringLiteral("乙 EN"));
        QCOMPARE(int(store.DeviceConfigs()[1].protocolType), 2);
        store.UpdateDeviceNames(false);
        QCOMPARE(store.DeviceConfigs()[0].strDisplayName, QStringLiteral("甲"));
    }

    void catalogueEntries_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("voltageUnit");
        QTest::addColumn<int>("voltagePrecision");
        QTest::addColumn<int>("powerFactorPrecision");
        const QByteArray pf = "<powerFactorUnit precision=\"4\">x</powerFactorUnit>";
        // Rows trace as: "MV" maps to voltage unit 0 and "V" to 1, so case is ignored. A missing
        // precision attribute or a missing powerFactorUnit gives precision 0. Protocol 5, unit
        // "volt", precision 7 and an optional unit's precision -1 each drop the device, marked by
        // voltageUnit -1.
        QTest::newRow("upper case units") << Device("d", "1", "<voltageUnit precision=\"5\">MV</voltageUnit>", pf)
                                          << "" << 0 << 5 << 4;
        QTest::newRow("no precision attribute") << Device("d", "4", "<voltageUnit>V</voltageUnit>") << "" << 1 << 0 << 0;
        QTest::newRow("protocol 5") << Device("d", "5") << "设备(d)协议类型(5)未知" << -1 << 0 << 0;
        QTest::newRow("volt") << Device("d", "1", "<voltageUnit precision=\"1\">volt</voltageUnit>")
                              << "设备(d)电压单位(volt)未知" << -1 << 0 << 0;
        QTest::newRow("precision 7") << Device("d", "1", "<voltageUnit precision=\"7\">v</voltageUnit>")
                                     << "设备(d)电压精度(7)错误" << -1 << 0 << 0;
        QTest::newRow("optional precision -1")
            << Device("d", "1", "<voltageUnit precision=\"1\">v</voltageUnit>", "<frquencyUnit precision=\"-1\"/>")
            << "设备(d)频率精度(-1)错误" << -1 << 0 << 0;
    }

    void catalogueEntries()
    {
        QFETCH(QByteArray, device);
        QFETCH(QString, error);
        QFETCH(int, voltageUnit);
        QFETCH(int, voltagePrecision);
        QFETCH(int, powerFactorPrecision);
        TestAppFolder folder;
        // A device after the one under test is read in every case.
        WriteFile(folder.FilePath(QStringLiteral("deviceConfig.xml")),
                  Catalogue(device + Device("next", "3", "<voltageUnit precision=\"2\">Kw</voltageUnit>")
                            + Device("last", "3")));
        SampleData store;
        StoreSettings settings(store);
        QSignalSpy errors(&store, &SampleData::SignalErr);
        QVERIFY(settings.ReadDeviceConfig());
        QStringList expected{QStringLiteral("last")};
        if (voltageUnit >= 0)
            expected.prepend(QStringLiteral("d"));
        QCOMPARE(Names(store.DeviceConfigs()), expected);
        QStringList texts;
        for (const auto& e : errors)
            texts << e.at(0).toString();
        // "Kw" is not a voltage unit.
        QCOMPARE(texts.last(), QStringLiteral("设备(next)电压单位(Kw)未知"));
        // A valid device under test leaves the "next" error as the only one.
        if (!error.isEmpty())
            QCOMPARE(texts.first(), error);
        else
            QCOMPARE(texts.size(), 1);
        if (voltageUnit >= 0) {
            const DeviceConfig& c = store.DeviceConfigs().first();
            QCOMPARE(c.iVoltageUnit, voltageUnit);
            QCOMPARE(c.iCurrentUnit, 0);
            QCOMPARE(c.iPowerUnit, 0);
            // Slots 1 and 2 come from the fixed currentUnit precision 1 and powerUnit precision 3
            // in Device.
            QCOMPARE(c.precisions[0], voltagePrecision);
            QCOMPARE(c.precisions[1], 1);
            QCOMPARE(c.precisions[2], 3);
            QCOMPARE(c.precisions[3], powerFactorPrecision);
        }
    }

    void catalogueStructureErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("missing file") << QByteArray() << "XML文件不存在" << QStringList();
        QTest::newRow("broken") << QByteArray("<deviceConfig><device>") << "XML解析错误,抛出解析异常" << QStringList();
        QTest::newRow("other root") << QByteArray("<devices/>") << "deviceConfig节点不存在" << QStringList();
        QTest::newRow("no device") << Catalogue("<other/>") << "device节点不存在" << QStringList();
        const QByteArray noPower = "<device><name>x</name><nameEN>x</nameEN><protocolType>1</protocolType>"
                                   "<voltageUnit>v</voltageUnit><currentUnit>a</currentUnit></device>";
        // A device missing a required node stops the whole read: "a" before it is kept, "b" after
        // it is lost, and the call returns false.
        QTest::newRow("device without powerUnit")
            << Catalogue(Device("a") + noPower + Device("b")) << "device中节点数据为空" << QStringList{"a"};
    }

    void catalogueStructureErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QStringList, names);
        // No installed files, so the "missing file" row really has no deviceConfig.xml.
        TestAppFolder folder(false);
        if (!content.isEmpty())
            WriteFile(folder.FilePath(QStringLiteral("deviceConfig.xml")), content);
        SampleData store;
        StoreSettings settings(store);
        QVERIFY(!settings.ReadDeviceConfig());
        QCOMPARE(store.LastErr(), error);
        QCOMPARE(Names(store.DeviceConfigs()), names);
    }

    void limitSetsSkipped()
    {
        TestAppFolder folder;
        SampleData store;
        StoreSettings settings(store);
        // "short" has 14 values instead of 16.
        QVERIFY(settings.SaveLimitXml({{QStringLiteral("full"), Bounds(1)}, {QStringLiteral("short"), Bounds(2).mid(0, 14)}}));
        QByteArray text = ReadFile(folder.FilePath(QStringLiteral("limit.xml")));
        // Every limit gets an extra unknown child, the first two bounds of "full" become nan and
        // -inf, and a limit with no product name is appended.
        text.replace("<limit>", "<limit><x/>");
        text.replace("<voltageLower>1.000000<", "<voltageLower>nan<");
        text.replace("<voltageUpper>2.250000<", "<voltageUpper>-inf<");
        text.replace("</root>", "<limit><voltageLower>1</voltageLower></limit></root>"); // no product
        WriteFile(folder.FilePath(QStringLiteral("limit.xml")), text);

        QSignalSpy errors(&store, &SampleData::SignalErr);
        const QVector<ProductLimit> sets = settings.ReadLimitXml();
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().first, QStringLiteral("full"));
        QVector<double> expected = Bounds(1);
        // nan and -inf read as 0 while the set is kept. Only "short" and the nameless limit are
        // dropped, with three errors in the order checked below.
        expected[0] = expected[1] = 0.0;
        QCOMPARE(sets.first().second, expected);
        QCOMPARE(errors.count(), 3);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("limit节点中缺少节点"));
        QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("limit节点中缺少节点"));
        QCOMPARE(errors.at(2).at(0).toString(), QStringLiteral("limit节点中产品名称为空"));
    }

    void limitFileErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << QByteArray() << "XML文件不存在";
        QTest::newRow("other root") << QByteArray("<limits/>") << "root节点不存在";
        QTest::newRow("no limit") << QByteArray("<root><x/></root>") << "limit节点不存在";
    }

    void limitFileErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        TestAppFolder folder(false);
        if (!content.isEmpty())
            WriteFile(folder.FilePath(QStringLiteral("limit.xml")), content);
        SampleData store;
        StoreSettings settings(store);
        QVERIFY(settings.ReadLimitXml().isEmpty());
        QCOMPARE(store.LastErr(), error);
    }

    void limitSaveFailureKeepsOldFile()
    {
        TestAppFolder folder;
        const QByteArray before = ReadFile(folder.FilePath(QStringLiteral("limit.xml")));
        // The installed file must be larger than the 200-byte cap, so the cap cuts the new write
        // part way.
        QVERIFY(before.size() > 200);
        // The disk "fills up" after 200 bytes: the write fails part way,
        // and the old file must still be whole.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // instead of killing the test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops; keeping the hard limit lets the old value be restored below.
        rlimit small{200, old.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        SampleData store;
        StoreSettings settings(store);
        const bool saved = settings.SaveLimitXml({{QStringLiteral("x"), Bounds(1)}, {QStringLiteral("y"), Bounds(2)}});
        // The limit and handler are restored before any check, because a failing QVERIFY returns
        // at once and would leave the cap in force.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!saved);
        QCOMPARE(store.LastErr(), QStringLiteral("打开limit.xml文件失败或者创建失败"));
        // Byte-for-byte equality shows the old limit.xml was not truncated or partly replaced by
        // the failed save.
        QCOMPARE(ReadFile(folder.FilePath(QStringLiteral("limit.xml"))), before);
    }
};

QTEST_MAIN(TestStoreSettings)
#include "tst_storesettings.moc"
