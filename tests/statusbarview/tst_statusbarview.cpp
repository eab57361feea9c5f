#include <QtTest>

#include "StatusBarView.h"

// The status bar's shortening of a long text: a text of the bound stays
// whole; a longer one keeps its start and its end around "…", the bound in
// all, and a character outside the Basic Multilingual Plane (two UTF-16
// units) is never cut in half.
class TestStatusBarView : public QObject
{
    Q_OBJECT

    static constexpr int kBound = StatusBarView::kMessageChars;

    // A character of two UTF-16 units (U+1F600).
    static QString Wide() { return QString::fromUcs4(U"\U0001F600"); }

    // kBound + over plain characters with the wide one starting at unit at.
    static QString WithWide(int length, int at)
    {
        QString s(length, QLatin1Char('a'));
        s.replace(at, 2, Wide());
        return s;
    }

    static bool HasLoneSurrogate(const QString& s)
    {
        for (int i = 0; i < s.size(); ++i) {
            if (s.at(i).isHighSurrogate()) {
                if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                    return true;
                ++i;
            } else if (s.at(i).isLowSurrogate()) {
                return true;
            }
        }
        return false;
    }

private slots:
    void bounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("one below the bound") << QString(kBound - 1, QLatin1Char('x')) << true;
        QTest::newRow("the bound") << QString(kBound, QLatin1Char('x')) << true;
        QTest::newRow("the bound, a wide character last") << WithWide(kBound, kBound - 2) << true;
        QTest::newRow("one beyond") << QString(kBound + 1, QLatin1Char('x')) << false;
        QTest::newRow("far beyond") << QString(50 * kBound, QLatin1Char('x')) << false;
        QTest::newRow("only wide characters") << QString(Wide()).repeated(kBound) << false;
        QTest::newRow("wide characters, one unit off") << QLatin1String("a") + QString(Wide()).repeated(kBound) << false;
        // A wide character at every place around the two cuts.
        for (int at = kBound / 2; at < kBound; ++at)
            QTest::addRow("wide at %d of the start", at) << WithWide(2 * kBound, at) << false;
        for (int back = 2; back <= kBound / 2; ++back)
            QTest::addRow("wide %d from the end", back) << WithWide(2 * kBound, 2 * kBound - back) << false;
    }

    void bounded()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const QString shown = StatusBarView::Bounded(text);
        if (whole) {
            QCOMPARE(shown, text);
            return;
        }
        const QChar ellipsis(0x2026);
        QCOMPARE(shown.count(ellipsis), 1);
        QVERIFY2(!HasLoneSurrogate(shown), qPrintable(QString::number(shown.indexOf(ellipsis))));
        // The bound in all, a unit less for each cut that kept a wide
        // character whole.
        QVERIFY2(shown.size() >= kBound - 2 && shown.size() <= kBound, qPrintable(QString::number(shown.size())));
        // Its start and its end are the text's own, and the start is the
        // longer part.
        const int cut = shown.indexOf(ellipsis);
        const QString head = shown.left(cut), tail = shown.mid(cut + 1);
        QVERIFY(text.startsWith(head));
        QVERIFY(text.endsWith(tail));
        QVERIFY2(head.size() > tail.size(), qPrintable(QStringLiteral("%1 / %2").arg(head.size()).arg(tail.size())));
    }
};

QTEST_APPLESS_MAIN(TestStatusBarView)
#include "tst_statusbarview.moc"
