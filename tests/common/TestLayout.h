#pragma once
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// Looking at a dialog as a user sees it, in either language.

// Switches the texts made from now on to the language index of the program
// (0 Chinese, 1 English) as the language switch does: the program's English
// translation and Qt's own translation.
void UseLanguage(int iLanguageIndex);

// The column "language" (int, a language index) and a row for each
// language, for a test's _data function.
void AddLanguageRows();

// The smallest screen the program is used on.
constexpr QSize kSmallScreen(1280, 720);

// What in the shown window cannot be seen whole, one line each: a control
// (label, button, field, group) smaller than it needs for its contents or
// reaching outside its parent, or a window larger than the small screen
// leaves for it. Empty when all is well.
QStringList LayoutFaults(const QWidget* pWindow);

// Where the window's buttons are, one line each ("name x,y width x height",
// in the window's coordinates, hidden ones too) and the window's own size
// first: a button that moves under the mouse changes a line.
QStringList ButtonPlaces(const QWidget* pWindow);

// Builds a window in the given language (make), shows it, lets act do what
// the test needs (act may be empty) and returns the window's LayoutFaults
// once it has taken the size its layout asks for. The language in force
// afterwards is Chinese again.
QStringList ShownLayoutFaults(int iLanguageIndex, const std::function<std::unique_ptr<QWidget>()>& make,
                              const std::function<void(QWidget&)>& act = {});
