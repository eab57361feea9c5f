#pragma once
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include "WindowSeams.h"

class CommandPath;
class FileCommands;
class KSql;
class QWidget;
class SampleData;
class StoreSettings;
class TestControl;
class WidgetSearchDevice;

// The tool bar's commands as the desktop gives them: each asks its question
// or runs its dialog or file chooser (through KModal, so tests answer them)
// and then carries the command out through test control or the file
// commands, which the pages use as well. The command path checks the
// command's action state after the question or chooser, since a page may
// have started a test meanwhile, and before it where the tool bar's state
// alone does not keep the command away (a test a page started, a stop that
// came late).
class DesktopCommands : public QObject
{
    Q_OBJECT
public:
    // settings: the settings files the dialogs read and write; seams: what
    // the dialogs use of the world outside (ports, report converter).
    DesktopCommands(CommandPath& path, TestControl& test, FileCommands& files, QSharedPointer<SampleData> store,
                    KSql* file, StoreSettings& settings, WindowSeams seams, QWidget* window);

    void Start();
    void OneShot();
    void CountDown();
    void NewFile();
    void OpenFile();
    // False when the copy failed or could not be made; true also when the
    // user cancelled the chooser.
    bool SaveAs();
    void ExportExcel();
    void SetLimits();
    void SetUnits();
    void SearchDevice();
    void Print();
    void About();
    // The window may close: no test runs, and a new record file holding
    // samples was saved or left as it is, as the user answered.
    bool MayClose();
    // The search dialog while it is open hears whether a test runs: it does
    // not search the port a test a page started is reading.
    void TellRunning(bool bRun);

private:
    // A file the user had written (a workbook, a report) opened with the
    // desktop's program; where none takes it, the status bar says where the
    // file is and keeps saying it.
    void OpenWritten(const QString& strFile);

    CommandPath& mPath;
    TestControl& mTest;
    FileCommands& mFiles;
    QSharedPointer<SampleData> mStore;
    KSql* mFile;
    StoreSettings& mSettings;
    const WindowSeams mSeams;
    QWidget* mWindow;
    QPointer<WidgetSearchDevice> mSearchDialog;
};
