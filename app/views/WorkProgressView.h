#pragma once
#include <QWidget>

class CommandPath;
class QLabel;
class QProgressBar;
class QPushButton;

// The progress of the command path's long work (an Excel export, a PDF
// report) in the window's status bar, before the permanent labels: what is
// done in words, a bar and a Cancel button. Shown only while work runs,
// whichever side began it; Cancel reaches the work through the command path.
class WorkProgressView : public QWidget
{
    Q_OBJECT
public:
    WorkProgressView(CommandPath& path, QWidget* parent = nullptr);

    QString Text() const;
    int Percent() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Follow();
    void Show(int iPercent, const QString& strText);

    CommandPath& mPath;
    QLabel* mText;
    QProgressBar* mBar;
    QPushButton* mCancel;
};
