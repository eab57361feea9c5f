/*
 * Tests shared helpers: the default and overridden application folder, the CJK substitute for the
 * SimSun family, the accepted and clamped range of trigger currents, and switching Qt's own
 * translations by language index. The translation test changes global state, so each of its rows
 * switches back to English at the end.
 */
#include <QtTest>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "KAppFolder.h"
#include "KFonts.h"
#include "KQtTranslation.h"
#include "TriggerCurrentRange.h"
#include "TestSupport.h"

class TestKCommon : public QObject
{
    Q_OBJECT
private slots:
    void appFolderDefaultsToExecutableFolder()
    {
        // With no override in force, the folder is the one holding the executable.
        QCOMPARE(KAppFolder::Path(), QCoreApplication::applicationDirPath());
    }

    void appFolderOverride()
    {
        // While this object lives, KAppFolder points at its folder, and FilePath joins a name onto
        // it.
        TestAppFolder folder;
        QCOMPARE(KAppFolder::Path(), folder.Path());
        QCOMPARE(KAppFolder::FilePath(QStringLiteral("log")), QDir(folder.Path()).filePath(QStringLiteral("log")));
        // The installation data came along.
        QVERIFY(QFile::exists(folder.FilePath(QStringLiteral("wwwRoot/websocket.html"))));
    }

    void simSunRendersChinese()
    {
        // Returns the family it mapped; an empty string means no CJK font was found.
        const QString family = KFonts::InstallSimSunSubstitute();
        QVERIFY2(!family.isEmpty(), "no CJK font installed");
        QFont f(QStringLiteral("SimSun"), 10);
        // inFont checks the resolved font itself, so a glyph drawn only by a fallback font would
        // fail.
        QFontMetrics fm(f);
        // Every character of a Chinese title must be in the resolved font.
        for (const QChar c : QStringLiteral("电压曲线"))
            QVERIFY(fm.inFont(c));
    }

    // Trigger currents, mA: any finite value from 0 to 100 A is taken; what a
    // file or a page brings beyond is held to that range.
    void triggerCurrentRange_data()
    {
        QTest::addColumn<double>("ma");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<double>("clamped");
        // Infinity clamps to the upper bound of 100000 mA, while NaN clamps to 0.
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("0") << 0.0 << true << 0.0;
        QTest::newRow("half an ampere") << 500.0 << true << 500.0;
        QTest::newRow("a mains load") << 16000.0 << true << 16000.0;
        QTest::newRow("100 A") << 100000.0 << true << 100000.0;
        // 100 A itself is accepted; 100000.5 mA lies just past it, so it is refused and clamped
        // back to 100000.
        QTest::newRow("above") << 100000.5 << false << 100000.0;
        QTest::newRow("negative") << -1.0 << false << 0.0;
        QTest::newRow("infinite") << inf << false << 100000.0;
        QTest::newRow("not a number") << std::nan("") << false << 0.0;
    }
    void triggerCurrentRange()
    {
        QFETCH(double, ma);
        // QTEST compares against the named column of the current row.
        QTEST(TriggerCurrentRange::IsAcceptableMa(ma), "acceptable");
        QTEST(TriggerCurrentRange::ClampMa(ma), "clamped");
    }

    // Qt's own buttons follow the program's language: Chinese from the
    // system's Qt translation, English without it; another index keeps
    // what is in force.
    void qtTranslationFollowsTheLanguage_data()
    {
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("save");
        const QString cancelZh = QStringLiteral("取消");
        const QString saveZh = QStringLiteral("保存");
        QTest::newRow("Chinese") << QList<int>{0} << cancelZh << saveZh;
        QTest::newRow("English") << QList<int>{0, 1} << "Cancel" << "Save";
        // Ending in English after index 0 was given twice shows that a repeated index leaves
        // nothing behind that index 1 does not remove.
        QTest::newRow("Chinese twice, then English") << QList<int>{0, 0, 1} << "Cancel" << "Save";
        QTest::newRow("Chinese again") << QList<int>{1, 0} << cancelZh << saveZh;
        // Index 2 is accepted but changes nothing, so Chinese stays in force.
        QTest::newRow("another index keeps Chinese") << QList<int>{0, 2} << cancelZh << saveZh;
    }
    void qtTranslationFollowsTheLanguage()
    {
        QFETCH(QList<int>, indices);
        for (int index : indices)
            QVERIFY(KQtTranslation::Follow(index));
        // The buttons are built after the switch, so they take the translation in force.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QTEST(buttons.button(QDialogButtonBox::Cancel)->text(), "cancel");
        QTEST(buttons.button(QDialogButtonBox::Save)->text(), "save");
        // Returns to English so the next row and later tests start from the same state.
        KQtTranslation::Follow(1);
    }
};

QTEST_MAIN(TestKCommon)
#include "tst_kcommon.moc"
