/*
 * Builds the translated reason a start is refused. Held names what the record file holds, Button
 * gives the start dialog's button text and Kind names the chosen test kind; Refusal fills the
 * three into one sentence.
 */
#include "StartChoices.h"

#include <QCoreApplication>

namespace {

// Translates in the "StartChoices" context, the one QT_TRANSLATE_NOOP marks these texts under.
QString Tr(const char* text)
{
    return QCoreApplication::translate("StartChoices", text);
}

// What the record file holds.
QString Held(EnumTestMode stored)
{
    switch (stored) {
    case TestModeNone: return Tr(QT_TRANSLATE_NOOP("StartChoices", "没有测试"));
    case TestModeNormal: return Tr(QT_TRANSLATE_NOOP("StartChoices", "是常规测试"));
    case TestModeOneShot: return Tr(QT_TRANSLATE_NOOP("StartChoices", "是单次测试"));
    case TestModeTrigger: return Tr(QT_TRANSLATE_NOOP("StartChoices", "是触发测试"));
    case TestModeCurrentSum: return Tr(QT_TRANSLATE_NOOP("StartChoices", "是电流和测试"));
    }
    // A mode that is none of the listed ones gives an empty text.
    return QString();
}

// The kind of test to start.
QString Kind(EnumTestMode chosen)
{
    switch (chosen) {
    case TestModeTrigger: return Tr(QT_TRANSLATE_NOOP("StartChoices", "触发测试"));
    case TestModeCurrentSum: return Tr(QT_TRANSLATE_NOOP("StartChoices", "电流和测试"));
    case TestModeOneShot: return Tr(QT_TRANSLATE_NOOP("StartChoices", "单次测试"));
    // Any other mode, TestModeNone included, is named as a normal test.
    default: return Tr(QT_TRANSLATE_NOOP("StartChoices", "常规测试"));
    }
}

// The start dialog's buttons, in its own words.
QString Button(int iStartType)
{
    switch (iStartType) {
    // The dialog's own translation context, so the names match its buttons; any number other than
    // 0 to 2 reads as the continue button.
    case 0: return QCoreApplication::translate("WidgetStartTest", "新建并开始");
    case 1: return QCoreApplication::translate("WidgetStartTest", "清空并开始");
    case 2: return QCoreApplication::translate("WidgetStartTest", "开始");
    default: return QCoreApplication::translate("WidgetStartTest", "继续");
    }
}

} // namespace

QString StartChoices::Refusal(EnumTestMode stored, EnumTestMode chosen, int iStartType)
{
    // %1 is what the file holds, %2 the button and %3 the chosen kind.
    return Tr(QT_TRANSLATE_NOOP("StartChoices", "记录文件中%1，“%2”不能用于%3"))
        .arg(Held(stored), Button(iStartType), Kind(chosen));
}
