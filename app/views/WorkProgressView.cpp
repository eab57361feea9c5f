/*
 * Shows the command path's long work as a label, a bar and a cancel button. WorkProgress signals
 * set the percent and text, while FactsChanged and WorkEnded make the widget re-check
 * CommandPath::WorkNow, hiding it and resetting both when no work runs. Cancel clicks go straight
 * to CommandPath::CancelWork, and a language change re-applies the button's text.
 */
#include "WorkProgressView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "CommandPath.h"
#include "WindowText.h"

WorkProgressView::WorkProgressView(CommandPath& path, QWidget* parent)
    : QWidget(parent)
    , mPath(path)
    , mText(new QLabel(this))
    , mBar(new QProgressBar(this))
    , mCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("workProgress"));
    mBar->setObjectName(QStringLiteral("workProgressBar"));
    mCancel->setObjectName(QStringLiteral("workProgressCancel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mText);
    layout->addWidget(mBar);
    layout->addWidget(mCancel);
    mBar->setRange(0, 100);
    mBar->setFixedWidth(120);
    mBar->setMaximumHeight(14);
    mBar->setTextVisible(false);
    mCancel->setText(WindowText::tr("取消"));
    connect(mCancel, &QPushButton::clicked, &mPath, &CommandPath::CancelWork);
    connect(&mPath, &CommandPath::WorkProgress, this, &WorkProgressView::Show);
    connect(&mPath, &CommandPath::FactsChanged, this, &WorkProgressView::Follow);
    connect(&mPath, &CommandPath::WorkEnded, this, &WorkProgressView::Follow);
    // Called once here so the widget starts hidden and empty when no work is running yet.
    Follow();
}

QString WorkProgressView::Text() const
{
    return mText->text();
}

int WorkProgressView::Percent() const
{
    return mBar->value();
}

void WorkProgressView::Follow()
{
    const bool bBusy = mPath.WorkNow() != CommandPath::Work::None;
    // Idle: the last text and value are dropped, so the next work starts from zero.
    if (!bBusy) {
        mText->clear();
        mBar->setValue(0);
    }
    setVisible(bBusy);
}

void WorkProgressView::Show(int iPercent, const QString& strText)
{
    mBar->setValue(iPercent);
    mText->setText(strText);
    // Follow runs after setting, so a progress signal that arrives when no work runs still leaves
    // the widget hidden and cleared.
    Follow();
}

void WorkProgressView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        mCancel->setText(WindowText::tr("取消"));
    QWidget::changeEvent(event);
}
