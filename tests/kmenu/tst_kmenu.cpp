#include <QtTest>
#include <QAction>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "KMenu.h"

namespace {

// A widget whose right press opens the menu as the window opens its context
// menus: the context-menu request runs the menu modally at the cursor. Every
// event goes in through the widget's or the menu's window, as the platform
// delivers it, so that Qt's own routing to the open menu takes part.
struct MenuHost
{
    QWidget host;
    KMenu menu;
    QAction* item = nullptr;

    MenuHost()
    {
        host.resize(300, 200);
        host.setContextMenuPolicy(Qt::CustomContextMenu);
        item = menu.addAction(QStringLiteral("自适应Y轴"));
        QObject::connect(&host, &QWidget::customContextMenuRequested, &menu,
                         [this](const QPoint& pos) { menu.exec(host.mapToGlobal(pos)); });
        host.show();
    }

    // A right click on the widget; whileOpen runs inside the menu's event
    // loop, the menu is closed after it if it is still open.
    void RightClick(const std::function<void()>& whileOpen)
    {
        QTimer::singleShot(0, &menu, [this, whileOpen] {
            whileOpen();
            menu.close();
        });
        QTest::mousePress(host.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
        QTest::mouseRelease(host.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    }

    // The release of the click that opened the menu, as it reaches the menu.
    void OpeningRelease() { Send(Qt::RightButton, false); }
    void ClickOnItem(Qt::MouseButton button) { Send(button, true); }

private:
    void Send(Qt::MouseButton button, bool bPress)
    {
        const QPoint onItem = menu.actionGeometry(item).center();
        if (bPress)
            QTest::mousePress(menu.windowHandle(), button, Qt::NoModifier, onItem);
        QTest::mouseRelease(menu.windowHandle(), button, Qt::NoModifier, onItem);
    }
};

} // namespace

class TestKMenu : public QObject
{
    Q_OBJECT

private slots:
    void clicksAfterOpening_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("triggered");
        const int right = Qt::RightButton;
        const int left = Qt::LeftButton;
        QTest::newRow("release of the opening click") << QList<int>{} << true << false;
        QTest::newRow("right click on the item") << QList<int>{right} << false << false;
        QTest::newRow("left click on the item") << QList<int>{left} << false << true;
        QTest::newRow("right click, then a left one") << QList<int>{right, left} << false << false;
    }
    void clicksAfterOpening()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, staysOpen);
        QFETCH(bool, triggered);
        MenuHost m;
        QVERIFY(QTest::qWaitForWindowExposed(&m.host));
        QSignalSpy spyTriggered(m.item, &QAction::triggered);

        bool bShownOnPress = false;
        bool bOpenAfterClicks = false;
        m.RightClick([&] {
            bShownOnPress = m.menu.isVisible();
            m.OpeningRelease();
            for (int button : clicks) {
                if (m.menu.isVisible())
                    m.ClickOnItem(Qt::MouseButton(button));
            }
            bOpenAfterClicks = m.menu.isVisible();
        });

        QVERIFY(bShownOnPress);
        QCOMPARE(bOpenAfterClicks, staysOpen);
        QCOMPARE(spyTriggered.count(), triggered ? 1 : 0);
        QVERIFY(!m.menu.isVisible());
    }

    // Each opening ignores the release of its own click, also after a right
    // click had closed the menu before.
    void everyOpeningIsNew()
    {
        MenuHost m;
        QVERIFY(QTest::qWaitForWindowExposed(&m.host));
        QList<bool> openAfterRelease;
        for (int round = 0; round < 2; ++round) {
            m.RightClick([&] {
                m.OpeningRelease();
                openAfterRelease << m.menu.isVisible();
                m.ClickOnItem(Qt::RightButton);
            });
        }
        QCOMPARE(openAfterRelease, (QList<bool>{true, true}));
    }
};

QTEST_MAIN(TestKMenu)
#include "tst_kmenu.moc"
