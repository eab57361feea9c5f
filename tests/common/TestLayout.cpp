/*
 * Supports layout tests in both languages: it switches the program's language, builds and shows a
 * window, and lists controls that are too small, spill out of their parent, or make the window too
 * big for the small screen. It also lists button positions for comparison. The English translator
 * is a lazily loaded static that UseLanguage installs or removes before calling
 * KQtTranslation::Follow. ShownLayoutFaults builds the window under the chosen language, switches
 * back to Chinese, shows the window, runs the test's action and flushes posted layout requests
 * before LayoutFaults walks the visible named controls.
 */
#include "TestLayout.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTranslator>
#include <QtTest>

#include "KQtTranslation.h"
#include "OrpexResources.h"

namespace {

// Room the window manager's title bar and the desktop's panel take.
constexpr int kWindowFrameHeight = 40;

// The load happens once, on first use, after the resources are initialised so the .qm file can be
// found. Because bLoaded is static, a failed load makes every call stop the process with qFatal.
QTranslator& English()
{
    static QTranslator translator;
    static const bool bLoaded = [] {
        OrpexResources::Init();
        return translator.load(QStringLiteral(":/orpex_en.qm"));
    }();
    if (!bLoaded)
        qFatal("the English translation is not in the resources");
    return translator;
}

// A label counts only when it has text and does not wrap. Other widgets count only when they are
// one of the listed control kinds.
bool IsControl(const QWidget* pWidget)
{
    // The form's own widgets carry names; Qt's inner parts are "qt_..." or
    // unnamed.
    const QString name = pWidget->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    if (auto* label = qobject_cast<const QLabel*>(pWidget))
        return !label->wordWrap() && !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(pWidget) || qobject_cast<const QLineEdit*>(pWidget)
           || qobject_cast<const QAbstractSpinBox*>(pWidget) || qobject_cast<const QComboBox*>(pWidget)
           || qobject_cast<const QGroupBox*>(pWidget);
}

} // namespace

void UseLanguage(int iLanguageIndex)
{
    // Any index other than 1 removes the translator, so every other index falls back to Chinese.
    // Removing a translator that is not installed just returns false.
    if (iLanguageIndex == 1)
        QCoreApplication::installTranslator(&English());
    else
        QCoreApplication::removeTranslator(&English());
    KQtTranslation::Follow(iLanguageIndex);
}

void AddLanguageRows()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

QStringList LayoutFaults(const QWidget* pWindow)
{
    QStringList faults;
    // The frame height is added to the height only. For example, a 1280 x 690 window counts as 730
    // high against 720 and is reported.
    if (pWindow->width() > kSmallScreen.width() || pWindow->height() + kWindowFrameHeight > kSmallScreen.height())
        faults << QStringLiteral("%1 is %2 x %3, more than a %4 x %5 screen leaves")
                      .arg(pWindow->objectName())
                      .arg(pWindow->width())
                      .arg(pWindow->height())
                      .arg(kSmallScreen.width())
                      .arg(kSmallScreen.height());
    for (const QWidget* widget : pWindow->findChildren<QWidget*>()) {
        // isVisibleTo skips controls hidden by themselves or by any ancestor inside the window,
        // even before the window is shown.
        if (!widget->isVisibleTo(pWindow) || !IsControl(widget))
            continue;
        const QSize need = widget->minimumSizeHint();
        if (widget->width() < need.width() || widget->height() < need.height())
            faults << QStringLiteral("%1 is %2 x %3, needs %4 x %5")
                          .arg(widget->objectName())
                          .arg(widget->width())
                          .arg(widget->height())
                          .arg(need.width())
                          .arg(need.height());
        const QWidget* parent = widget->parentWidget();
        // geometry is in the parent's coordinates, so it is compared with the parent's rect
        // starting at 0,0. A child at x 350 and 100 wide in a 400-wide parent ends at 450 and is
        // reported.
        if (parent && !parent->rect().contains(widget->geometry()))
            faults << QStringLiteral("%1 reaches outside %2").arg(widget->objectName(), parent->objectName());
    }
    return faults;
}

QStringList ButtonPlaces(const QWidget* pWindow)
{
    // A layout answers a change of its contents with a posted request.
    QCoreApplication::processEvents();
    // A second pass handles the requests posted while the first pass ran.
    QCoreApplication::processEvents();
    QStringList places{QStringLiteral("%1 %2 x %3").arg(pWindow->objectName()).arg(pWindow->width()).arg(pWindow->height())};
    for (const QAbstractButton* button : pWindow->findChildren<QAbstractButton*>()) {
        if (button->objectName().isEmpty() || button->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // The top-left corner is mapped into window coordinates. Visibility is not checked, so
        // hidden buttons are listed too.
        const QPoint at = button->mapTo(pWindow, QPoint(0, 0));
        places << QStringLiteral("%1 %2,%3 %4 x %5")
                      .arg(button->objectName())
                      .arg(at.x())
                      .arg(at.y())
                      .arg(button->width())
                      .arg(button->height());
    }
    return places;
}

QStringList ShownLayoutFaults(int iLanguageIndex, const std::function<std::unique_ptr<QWidget>()>& make,
                              const std::function<void(QWidget&)>& act)
{
    UseLanguage(iLanguageIndex);
    // The window is built while the chosen language is in force, so its texts are translated as it
    // is constructed. Switching back before show means that texts made later come out in Chinese.
    const std::unique_ptr<QWidget> window = make();
    UseLanguage(0);
    window->show();
    // A window that is never exposed yields a single fault line, and its layout is not checked.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return {QStringLiteral("%1 was not shown").arg(window->objectName())};
    if (act)
        act(*window);
    // A layout answers a change of its contents with a posted request.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return LayoutFaults(window.get());
}
