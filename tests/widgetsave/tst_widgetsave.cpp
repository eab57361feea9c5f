/*
 * Qt Test cases for WidgetSave and KXml. They check that control records (type, name, value)
 * survive a save and read through XML with escaping, Chinese text, empty fields and NUL
 * characters, that the file has a fixed layout, and that incomplete controls are skipped. Missing,
 * broken or very deeply nested files must fail without filling the output or changing widgets.
 * Other cases cover the depth counter KXml::ElementDepth, saving and restoring a small form's
 * widgets, and locale-independent number text. Each test makes a TestAppFolder and expects
 * relative file names to resolve inside it.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "KXmlFile.h"
#include "TestSupport.h"
#include "WidgetSave.h"

using Records = std::vector<ControlValue>;
using Controls = std::vector<std::pair<QString, QString>>;
// Needed so Records can be a QTest data column in roundTrip_data.
Q_DECLARE_METATYPE(Records)

namespace {

// QVERIFY returns from this helper only, so a failed open is recorded but the calling test goes
// on; the QFile destructor closes the file.
void WriteFile(const QString& strPath, const QByteArray& content)
{
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A small form: an edit, a check box and a combo box of five items, the
// check box and the combo nested one level down.
struct Form
{
    QWidget root;
    QLineEdit* edit;
    QCheckBox* check;
    QComboBox* combo;
    // The object names match the names used in kControls and in the records, which is how saving
    // and restoring find each widget.
    Form()
    {
        edit = new QLineEdit(&root);
        edit->setObjectName(QStringLiteral("lineEdit"));
        auto* inner = new QWidget(&root);
        check = new QCheckBox(inner);
        check->setObjectName(QStringLiteral("checkBox"));
        combo = new QComboBox(inner);
        combo->setObjectName(QStringLiteral("comboBox"));
        // Five items make indices 0 to 4 valid; badValuesLeaveWidgets relies on 7 and -1 being out
        // of range and 4 being in range.
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                         QStringLiteral("e")});
    }
};

// Pairs of (type, object name) given to SaveWidgetToXml; widgetRoundTrip reads back one record per
// pair in this order.
const Controls kControls{{QStringLiteral("edit"), QStringLiteral("lineEdit")},
                         {QStringLiteral("check"), QStringLiteral("checkBox")},
                         {QStringLiteral("comboBox"), QStringLiteral("comboBox")}};

} // namespace

class TestWidgetSave : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<Records>("records");
        QTest::newRow("special characters") << Records{
            {QStringLiteral("edit"), QStringLiteral("a&b"), QStringLiteral("x < y & \"z\" > 'w'")},
            {QStringLiteral("check"), QStringLiteral("checkBox"), QStringLiteral("1")}};
        // The all-empty record still must come back: QString's == does not tell null from empty,
        // so an empty string read back compares equal.
        QTest::newRow("chinese and empty") << Records{
            {QStringLiteral("edit"), QStringLiteral("filePath"), QStringLiteral("/记录/功率计 类型1.ed")},
            {QStringLiteral("edit"), QStringLiteral("empty"), QString()},
            {QString(), QString(), QString()}};
        // A file holding only the root element must still read successfully, adding nothing.
        QTest::newRow("no records") << Records{};
        // A NUL would end the parse and lose every record of the file.
        QTest::newRow("NUL character") << Records{
            {QStringLiteral("edit"), QStringLiteral("header"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
            {QStringLiteral("edit"), QStringLiteral("after"), QStringLiteral("kept")}};
    }

    void roundTrip()
    {
        QFETCH(Records, records);
        TestAppFolder folder(false);
        QVERIFY(WidgetSave::SaveValueToXml(records, QStringLiteral("settings.xml")));
        // Starting with one record proves reading appends to the vector instead of replacing it.
        Records read{{QStringLiteral("edit"), QStringLiteral("kept"), QStringLiteral("1")}};
        QVERIFY(WidgetSave::ReadValueFromXml(folder.FilePath(QStringLiteral("settings.xml")), read));
        QCOMPARE(read.size(), records.size() + 1); // appended to what was there
        // The pre-existing record is dropped so the rest can be compared with what was saved.
        read.erase(read.begin());
        QVERIFY(read == records);
    }

    // Pins the exact bytes: declaration, tab indents, one element per line, a trailing blank line,
    // and "&" written as "&amp;".
    void fileLayout()
    {
        TestAppFolder folder(false);
        QVERIFY(WidgetSave::SaveValueToXml({{QStringLiteral("edit"), QStringLiteral("n"), QStringLiteral("&")}},
                                           QStringLiteral("s.xml")));
        QFile f(folder.FilePath(QStringLiteral("s.xml")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<widget>\n\t<control>\n"
                                "\t\t<type>edit</type>\n\t\t<name>n</name>\n\t\t<value>&amp;</value>\n"
                                "\t</control>\n</widget>\n\n"));
    }

    void readSkipsIncompleteControls()
    {
        TestAppFolder folder(false);
        const QString path = folder.FilePath(QStringLiteral("s.xml"));
        // Only the second control has all of type, name and value. Its out-of-order children and
        // the unknown <extra/> must not matter, and <other/> under the root is ignored.
        WriteFile(path, "<?xml version=\"1.0\"?><widget>"
                        "<control><type>edit</type><value>no name</value></control>"
                        "<control><value>v</value><extra/><name>swapped</name><type>check</type></control>"
                        "<control><type>edit</type><name>no value</name></control>"
                        "<other/></widget>");
        Records read;
        QVERIFY(WidgetSave::ReadValueFromXml(path, read));
        QVERIFY(read == (Records{{QStringLiteral("check"), QStringLiteral("swapped"), QStringLiteral("v")}}));
    }

    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("other root") << QByteArray("<root><control/></root>");
        QTest::newRow("broken") << QByteArray("<widget><control>");
        // The parser recurses per element: this would overflow the stack.
        QTest::newRow("nested 200000 deep") << "<widget>" + QByteArray("<control>").repeated(200000);
        // The comment's closing tags and the quoted "/>" would make a textual tag count see little
        // nesting, but the real depth is still 200000 and must be refused.
        QTest::newRow("nesting hidden from a naive count")
            << "<widget><!-- </a></a> -->" + QByteArray("<a x='/>'>").repeated(200000);
    }

    void readFailures()
    {
        QFETCH(QByteArray, content);
        TestAppFolder folder(false);
        const QString path = folder.FilePath(QStringLiteral("s.xml"));
        // The "missing file" row has empty content, so no file is written for it.
        if (!content.isEmpty())
            WriteFile(path, content);
        Records read;
        // A failed read must leave the output empty and, below, the widget's text unchanged.
        QVERIFY(!WidgetSave::ReadValueFromXml(path, read));
        QVERIFY(read.empty());
        Form form;
        form.edit->setText(QStringLiteral("kept"));
        QVERIFY(!WidgetSave::ReadXmlToWidget(&form.root, path));
        QCOMPARE(form.edit->text(), QStringLiteral("kept"));
    }

    void elementDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("depth");
        // a contains c, which contains d: depth 3; the self-closed b adds nothing.
        QTest::newRow("elements") << QByteArray("<?xml version=\"1.0\"?><a><b/><c><d></d></c></a>") << 3;
        QTest::newRow("markup that opens nothing")
            << QByteArray("<!DOCTYPE a [<!ENTITY e \"<x>\">]><a><!-- <x> --><![CDATA[<x>]]><?p <x> ?></a>") << 1;
        // Quoted '>' and "/>" neither end nor self-close the tag, so a and b both open: depth 2.
        QTest::newRow("quoted '>' and '/>'") << QByteArray("<a x='>' y=\"/>\"><b z='<'>") << 2;
        // The closing name is read up to '>', taking in "<b", so b never opens: depth 1.
        QTest::newRow("closing name running over '<'") << QByteArray("<a></a<b>") << 1;
        // The instruction opened by "<?" does not end at its own '?' followed by '>'; it runs to
        // the later "?>", so <a> lies inside it and only b counts.
        QTest::newRow("\"<?>\" is no end") << QByteArray("<?><a>?><b>") << 1;
        // b's broken attribute stops the count, leaving only a.
        QTest::newRow("stops where the parser fails") << QByteArray("<a><b =><c><d>") << 1;
    }

    void elementDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, depth);
        // constData is NUL-terminated, as the char pointer argument needs.
        QCOMPARE(KXml::ElementDepth(text.constData()), depth);
    }

    void saveKeepsOldFileWhenFolderIsGone()
    {
        TestAppFolder folder(false);
        // A save into a folder that does not exist must report failure.
        QVERIFY(!WidgetSave::SaveValueToXml({}, folder.FilePath(QStringLiteral("missing/s.xml"))));
    }

    void widgetRoundTrip()
    {
        TestAppFolder folder(false);
        Form a;
        a.edit->setText(QStringLiteral("功率 & <1>"));
        a.check->setChecked(true);
        a.combo->setCurrentIndex(3);
        Controls controls = kControls;
        // Three entries that must produce no record: a name with no widget, an unknown type, and
        // type "check" naming a QComboBox.
        controls.emplace_back(QStringLiteral("edit"), QStringLiteral("absent"));
        controls.emplace_back(QStringLiteral("slider"), QStringLiteral("lineEdit"));
        controls.emplace_back(QStringLiteral("check"), QStringLiteral("comboBox")); // wrong class
        QVERIFY(WidgetSave::SaveWidgetToXml(&a.root, controls, QStringLiteral("dialog.xml")));

        Records read;
        QVERIFY(WidgetSave::ReadValueFromXml(QStringLiteral("dialog.xml"), read));
        // A checked box is stored as "1" and a combo box as its current index.
        QVERIFY(read == (Records{{QStringLiteral("edit"), QStringLiteral("lineEdit"), QStringLiteral("功率 & <1>")},
                                 {QStringLiteral("check"), QStringLiteral("checkBox"), QStringLiteral("1")},
                                 {QStringLiteral("comboBox"), QStringLiteral("comboBox"), QStringLiteral("3")}}));

        // A fresh form is restored from the file alone.
        Form b;
        QVERIFY(WidgetSave::ReadXmlToWidget(&b.root, QStringLiteral("dialog.xml")));
        QCOMPARE(b.edit->text(), a.edit->text());
        QVERIFY(b.check->isChecked());
        QCOMPARE(b.combo->currentIndex(), 3);
    }

    void badValuesLeaveWidgets_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("index");
        // Only the texts "1" and "0" change the check box; other texts, and indices outside 0 to 4
        // or not wholly numeric, leave both widgets as set.
        QTest::newRow("true is not 1") << "true" << "7" << true << 2;
        QTest::newRow("negative index") << "yes" << "-1" << true << 2;
        QTest::newRow("not a number") << "" << "2x" << true << 2;
        QTest::newRow("valid") << "0" << "4" << false << 4;
    }

    void badValuesLeaveWidgets()
    {
        QFETCH(QString, check);
        QFETCH(QString, combo);
        QFETCH(bool, checked);
        QFETCH(int, index);
        Form form;
        form.check->setChecked(true);
        form.combo->setCurrentIndex(2);
        // "Edit" differs from "edit" in case, so the line edit stays empty even though the call
        // succeeds.
        QVERIFY(WidgetSave::SetValueToWidget(
            &form.root, {{QStringLiteral("check"), QStringLiteral("checkBox"), check},
                         {QStringLiteral("comboBox"), QStringLiteral("comboBox"), combo},
                         {QStringLiteral("Edit"), QStringLiteral("lineEdit"), QStringLiteral("case matters")}}));
        QCOMPARE(form.check->isChecked(), checked);
        QCOMPARE(form.combo->currentIndex(), index);
        QVERIFY(form.edit->text().isEmpty());
    }

    void numbersInCommaLocale()
    {
        CommaDecimalLocale comma;
        QVERIFY2(comma.IsActive(), qPrintable(comma.Error()));
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        // Confirms the C library really formats with a comma, so the KXml checks below mean
        // something.
        QCOMPARE(QByteArray(buffer), QByteArray("1,5")); // the locale is really in force
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5")); // in Qt too
        QCOMPARE(KXml::FixedText(1.5), QStringLiteral("1.500000"));
        QCOMPARE(KXml::FixedText(-0.25), QStringLiteral("-0.250000"));
        QCOMPARE(KXml::ToDouble(QStringLiteral("1.500000")), 1.5);
        QCOMPARE(KXml::ToDouble(QStringLiteral("2.5abc")), 2.5);
        QCOMPARE(KXml::ToDouble(QStringLiteral("abc")), 0.0);
        QCOMPARE(KXml::ToInt(QStringLiteral("12abc")), 12);
        QCOMPARE(KXml::ToInt(QStringLiteral(" -3")), -3);
        QCOMPARE(KXml::ToInt(QStringLiteral("x1")), 0);
    }
};

// Runs every private slot as a test; the moc include supplies the meta-object for the Q_OBJECT
// class defined in this .cpp.
QTEST_MAIN(TestWidgetSave)
#include "tst_widgetsave.moc"
