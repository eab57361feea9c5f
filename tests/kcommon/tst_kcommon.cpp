#include <QtTest>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include "KAppFolder.h"
#include "KFonts.h"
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
};

QTEST_MAIN(TestKCommon)
#include "tst_kcommon.moc"
