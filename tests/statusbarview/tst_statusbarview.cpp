#include <QtTest>
#include <QLabel>
#include <QStatusBar>

#include "SampleData.h"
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

    // A lasting problem (its text from outside: a folder's path) is shown
    // shortened as a message is.
    void problemBounded()
    {
        QStatusBar bar;
        StatusBarView view(&bar, QSharedPointer<SampleData>::create());
        const QString text = QStringLiteral("/home/") + QString(3 * kBound, QLatin1Char('d')) + QStringLiteral("/log");
        view.ShowProblem(text);
        QStringList shown;
        for (const QLabel* label : bar.findChildren<QLabel*>())
            shown << label->text();
        QVERIFY(shown.contains(StatusBarView::Bounded(text)));
        QVERIFY(!shown.contains(text));
    }

    // In a status bar with too little room, the record file's name is drawn
    // shortened in its middle, keeping its start and its suffix, as a label
    // given that shortened text draws it.
    void fileNameShortenedInItsMiddle()
    {
        QStatusBar bar;
        StatusBarView view(&bar, QSharedPointer<SampleData>::create());
        const QString name = QStringLiteral("Records_2026-01-01-080000_line_four_long_test.ed");
        view.ShowFileName(QStringLiteral("/data/") + name);
        QLabel* label = view.Label(StatusBarView::FileName);
        QCOMPARE(label->text(), name);
        const int whole = label->fontMetrics().horizontalAdvance(name);
        bar.resize(view.Label(StatusBarView::Clock)->sizeHint().width() + whole / 2, 40);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY2(label->contentsRect().width() < whole, qPrintable(QString::number(label->width())));
        const auto drawn = [](QLabel& l) {
            QImage image(l.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            l.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QLabel plain;
        plain.setFont(label->font());
        plain.setAlignment(label->alignment());
        plain.setTextFormat(Qt::PlainText);
        plain.resize(label->size());
        plain.setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->contentsRect().width()));
        QVERIFY(plain.text().startsWith(QStringLiteral("Rec")));
        QVERIFY(plain.text().endsWith(QStringLiteral(".ed")));
        QCOMPARE(drawn(*label), drawn(plain));
    }
};

QTEST_MAIN(TestStatusBarView)
#include "tst_statusbarview.moc"
