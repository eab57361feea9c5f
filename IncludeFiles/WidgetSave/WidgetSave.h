#pragma once
#include <QObject>
#include <QString>
#include <tuple>
#include <utility>
#include <vector>

// One settings record: (type, name, value). type is "edit" (a line edit's
// text), "check" (a button's check state, "1" or "0") or "comboBox" (a combo
// box's current index); name is the widget's object name or a setting's key.
using ControlValue = std::tuple<QString, QString, QString>;

// Settings files: a list of records in a small XML file (root "widget", one
// "control" per record). A relative file name is taken in the application
// folder.
namespace WidgetSave {

// Appends the records of the file to out; false when it is missing or broken.
bool ReadValueFromXml(const QString& strFile, std::vector<ControlValue>& out);
// Replaces the file with the records.
bool SaveValueToXml(const std::vector<ControlValue>& values, const QString& strFile);

// Reads the listed (type, object name) widgets below parent into records;
// unknown types and missing widgets are skipped. Always true.
bool ReadValueFromWidget(QObject* parent, const std::vector<std::pair<QString, QString>>& controls,
                         std::vector<ControlValue>& out);
// Sets the widgets named by the records; values that do not fit are skipped.
// Always true.
bool SetValueToWidget(QObject* parent, const std::vector<ControlValue>& values);

bool ReadXmlToWidget(QObject* parent, const QString& strFile);
bool SaveWidgetToXml(QObject* parent, const std::vector<std::pair<QString, QString>>& controls,
                     const QString& strFile);

// The value of the first record with this name, or null when there is none.
const QString* FindValue(const std::vector<ControlValue>& values, const QString& strName);

} // namespace WidgetSave
