#include <QtTest>

#include "StartChoices.h"

Q_DECLARE_METATYPE(EnumTestMode)

// The ways to start that fit the stored test, as a table: what the start
// dialog offers and what the pages may ask for.
class TestStartChoices : public QObject
{
    Q_OBJECT

private slots:
    void choices_data()
    {
        QTest::addColumn<EnumTestMode>("stored");
        QTest::addColumn<EnumTestMode>("chosen");
        QTest::addColumn<QString>("offered"); // start types 0 to 3 offered, in order
        const EnumTestMode kinds[] = {TestModeNormal, TestModeTrigger, TestModeCurrentSum};
        const char* names[] = {"normal", "trigger", "current sum"};
        for (int i = 0; i < 3; ++i) {
            // No test yet: only "start"; single shots: only "clear and start".
            QTest::addRow("no test, %s", names[i]) << TestModeNone << kinds[i] << "2";
            QTest::addRow("single shots, %s", names[i]) << TestModeOneShot << kinds[i] << "1";
            // A kept test: a new file or a cleared one, and "continue" for
            // its own kind only.
            for (int j = 0; j < 3; ++j)
                QTest::addRow("%s stored, %s", names[j], names[i])
                    << kinds[j] << kinds[i] << (i == j ? "013" : "01");
        }
    }

    void choices()
    {
        QFETCH(EnumTestMode, stored);
        QFETCH(EnumTestMode, chosen);
        QFETCH(QString, offered);
        const StartChoices c = StartChoices::For(stored, chosen);
        QString got;
        for (int t = -1; t <= 4; ++t) {
            if (c.Offers(t))
                got += QString::number(t);
        }
        QCOMPARE(got, offered);
        QCOMPARE(c.bNewAndStart, offered.contains('0'));
        QCOMPARE(c.bClearAndStart, offered.contains('1'));
        QCOMPARE(c.bStart, offered.contains('2'));
        QCOMPARE(c.bContinue, offered.contains('3'));
    }

    // One reason, in the start dialog's words for the button and the kinds.
    void refusal_data()
    {
        QTest::addColumn<EnumTestMode>("stored");
        QTest::addColumn<EnumTestMode>("chosen");
        QTest::addColumn<int>("startType");
        QTest::addColumn<QString>("reason");
        QTest::newRow("trigger continued on a normal test")
            << TestModeNormal << TestModeTrigger << 3 << QStringLiteral("记录文件中是常规测试，“继续”不能用于触发测试");
        QTest::newRow("new file without a test")
            << TestModeNone << TestModeNormal << 0 << QStringLiteral("记录文件中没有测试，“新建并开始”不能用于常规测试");
        QTest::newRow("start on single shots")
            << TestModeOneShot << TestModeTrigger << 2 << QStringLiteral("记录文件中是单次测试，“开始”不能用于触发测试");
        QTest::newRow("clear on nothing")
            << TestModeNone << TestModeCurrentSum << 1
            << QStringLiteral("记录文件中没有测试，“清空并开始”不能用于电流和测试");
    }

    void refusal()
    {
        QFETCH(EnumTestMode, stored);
        QFETCH(EnumTestMode, chosen);
        QFETCH(int, startType);
        QTEST(StartChoices::Refusal(stored, chosen, startType), "reason");
    }
};

QTEST_GUILESS_MAIN(TestStartChoices)
#include "tst_startchoices.moc"
