#include <QtTest>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>

#include "KAppFolder.h"
#include "KFonts.h"
#include "KQtTranslation.h"
#include "TestSupport.h"

class TestKCommon : public QObject
{
    Q_OBJECT
private slots:
    void appFolderDefaultsToExecutableFolder()
    {
        QCOMPARE(KAppFolder::Path(), QCoreApplication::applicationDirPath());
    }

    void appFolderOverride()
    {
        TestAppFolder folder;
        QCOMPARE(KAppFolder::Path(), folder.Path());
        QCOMPARE(KAppFolder::FilePath(QStringLiteral("log")), QDir(folder.Path()).filePath(QStringLiteral("log")));
        // The installation data came along.
        QVERIFY(QFile::exists(folder.FilePath(QStringLiteral("wwwRoot/websocket.html"))));
    }

    void simSunRendersChinese()
    {
        const QString family = KFonts::InstallSimSunSubstitute();
        QVERIFY2(!family.isEmpty(), "no CJK font installed");
        QFont f(QStringLiteral("SimSun"), 10);
        QFontMetrics fm(f);
        // Every character of a Chinese title must be in the resolved font.
        for (const QChar c : QStringLiteral("电压曲线"))
            QVERIFY(fm.inFont(c));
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
        QTest::newRow("Chinese twice, then English") << QList<int>{0, 0, 1} << "Cancel" << "Save";
        QTest::newRow("Chinese again") << QList<int>{1, 0} << cancelZh << saveZh;
        QTest::newRow("another index keeps Chinese") << QList<int>{0, 2} << cancelZh << saveZh;
    }
    void qtTranslationFollowsTheLanguage()
    {
        QFETCH(QList<int>, indices);
        for (int index : indices)
            QVERIFY(KQtTranslation::Follow(index));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QTEST(buttons.button(QDialogButtonBox::Cancel)->text(), "cancel");
        QTEST(buttons.button(QDialogButtonBox::Save)->text(), "save");
        KQtTranslation::Follow(1);
    }
};

QTEST_MAIN(TestKCommon)
#include "tst_kcommon.moc"
