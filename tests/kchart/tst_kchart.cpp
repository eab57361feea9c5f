#include "TestMain.h"

#include <QApplication>
#include <QtTest>
#include <memory>

#include "KFonts.h"

std::vector<std::pair<const char*, KChartTests::Factory>>& KChartTests::Registry()
{
    static std::vector<std::pair<const char*, Factory>> registry;
    return registry;
}

// Runs every registered test class. An optional first argument of the form
// "Class" (or "Class::function") runs one class only; further arguments go to
// QTest as usual.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KFonts::InstallSimSunSubstitute();
    QString only;
    QStringList args = app.arguments();
    if (args.size() > 1 && !args[1].startsWith('-') && args[1].front().isUpper()) {
        only = args[1].section(QStringLiteral("::"), 0, 0);
        const QString fn = args[1].section(QStringLiteral("::"), 1);
        args.removeAt(1);
        if (!fn.isEmpty())
            args.insert(1, fn);
    }
    int failed = 0;
    for (auto& entry : KChartTests::Registry()) {
        if (!only.isEmpty() && only != QLatin1String(entry.first))
            continue;
        std::unique_ptr<QObject> test(entry.second());
        failed += QTest::qExec(test.get(), args);
    }
    return failed == 0 ? 0 : 1;
}
