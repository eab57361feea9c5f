/*
 * Converts between Qt widgets and (type, name, value) records, and stores the records in a small
 * XML file. Reading loads the whole file with KXml::File, walks the "control" children of the
 * "widget" root and keeps those with all three child elements; saving builds a new document and
 * hands it to KXml::Save, which replaces the file. The widget half finds each widget by object
 * name below a parent and converts its state by type. ReadXmlToWidget and SaveWidgetToXml chain
 * the two halves through a local record list, so no state outlives a call.
 */
#include "WidgetSave.h"
#include "KAppFolder.h"
#include "KXmlFile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QLineEdit>

namespace {

// An absolute path is used as given; any other name, such as "a.xml", is taken relative to the
// application folder.
QString Resolve(const QString& strFile)
{
    return QDir::isAbsolutePath(strFile) ? strFile : KAppFolder::FilePath(strFile);
}

// The debug line for a failed load, parse or write.
void LogFailure(KXml::Result result, const QString& strFile)
{
    // Ok logs nothing, so callers can pass every result here without checking it first; only the
    // first two messages name the file.
    switch (result) {
    case KXml::Result::Ok: break;
    case KXml::Result::NoFile: qDebug().noquote() << "XML文件不存在。" + strFile; break;
    case KXml::Result::OpenFailed: qDebug().noquote() << "XML文件打开失败：" + strFile; break;
    case KXml::Result::ParseError: qDebug().noquote() << "XML解析错误,抛出解析异常"; break;
    case KXml::Result::StdError: qDebug().noquote() << "XML解析错误,抛出解析异常1"; break;
    case KXml::Result::OtherError: qDebug().noquote() << "XML解析错误,抛出解析异常2"; break;
    }
}

// A null parent finds nothing, so every record or control that uses it is skipped; findChild
// searches all descendants and returns the first match.
template <class Widget>
Widget* FindWidget(QObject* parent, const QString& strName)
{
    return parent ? parent->findChild<Widget*>(strName) : nullptr;
}

} // namespace

namespace WidgetSave {

// The file's records are appended after whatever out already holds.
bool ReadValueFromXml(const QString& strFile, std::vector<ControlValue>& out)
{
    const QString path = Resolve(strFile);
    KXml::File file;
    const KXml::Result result = file.Load(path);
    // A missing root and a failed load both return false and leave out unchanged; a root with no
    // controls returns true and appends nothing.
    if (result != KXml::Result::Ok) {
        LogFailure(result, path);
        return false;
    }
    KXml::Node* root = file.Root("widget");
    if (!root) {
        qDebug().noquote() << "widget节点不存在";
        return false;
    }
    // Only direct "control" children count, in file order; duplicate names are all kept, so
    // FindValue later sees the first one.
    for (KXml::Node* control = root->first_node("control"); control; control = control->next_sibling("control")) {
        KXml::Node* type = control->first_node("type");
        KXml::Node* name = control->first_node("name");
        KXml::Node* value = control->first_node("value");
        if (!type) {
            qDebug().noquote() << "control节点中type不存在";
            continue;
        }
        if (!name) {
            qDebug().noquote() << "control节点中name不存在";
            continue;
        }
        if (!value) {
            qDebug().noquote() << "control节点中value不存在";
            continue;
        }
        // An element with no text, such as an empty value, gives an empty string.
        out.emplace_back(KXml::Text(type), KXml::Text(name), KXml::Text(value));
    }
    return true;
}

// Every string is copied into the document by AddElement, so the QStrings may go away before Save
// prints it.
bool SaveValueToXml(const std::vector<ControlValue>& values, const QString& strFile)
{
    const QString path = Resolve(strFile);
    KXml::Document doc;
    KXml::AddDeclaration(doc);
    // The document itself is the parent, so the root sits at top level after the declaration,
    // which must be appended first to print first.
    KXml::Node* root = KXml::AddElement(doc, &doc, "widget");
    for (const ControlValue& v : values) {
        KXml::Node* control = KXml::AddElement(doc, root, "control");
        // An empty string adds an element with no value, which reads back as an empty string.
        KXml::AddElement(doc, control, "type", std::get<0>(v));
        KXml::AddElement(doc, control, "name", std::get<1>(v));
        KXml::AddElement(doc, control, "value", std::get<2>(v));
    }
    const KXml::Result result = KXml::Save(doc, path);
    LogFailure(result, path);
    return result == KXml::Result::Ok;
}

// Any type other than the three known ones, or a name with no matching widget, adds no record; an
// empty combo box gives "-1".
bool ReadValueFromWidget(QObject* parent, const std::vector<std::pair<QString, QString>>& controls,
                         std::vector<ControlValue>& out)
{
    for (const auto& c : controls) {
        const QString& type = c.first;
        const QString& name = c.second;
        if (type == QLatin1String("edit")) {
            if (auto* w = FindWidget<QLineEdit>(parent, name))
                out.emplace_back(type, name, w->text());
        } else if (type == QLatin1String("check")) {
            if (auto* w = FindWidget<QAbstractButton>(parent, name))
                out.emplace_back(type, name, w->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (type == QLatin1String("comboBox")) {
            if (auto* w = FindWidget<QComboBox>(parent, name))
                out.emplace_back(type, name, QString::number(w->currentIndex()));
        }
    }
    return true;
}

// A check value other than "1" or "0" leaves the button as it is; a combo index must parse and
// fall within 0 to count-1, so "3" on a three-item box changes nothing.
bool SetValueToWidget(QObject* parent, const std::vector<ControlValue>& values)
{
    for (const ControlValue& v : values) {
        const QString& type = std::get<0>(v);
        const QString& name = std::get<1>(v);
        const QString& value = std::get<2>(v);
        if (type == QLatin1String("edit")) {
            if (auto* w = FindWidget<QLineEdit>(parent, name))
                w->setText(value);
        } else if (type == QLatin1String("check")) {
            if (auto* w = FindWidget<QAbstractButton>(parent, name)) {
                if (value == QLatin1String("1"))
                    w->setChecked(true);
                else if (value == QLatin1String("0"))
                    w->setChecked(false);
            }
        } else if (type == QLatin1String("comboBox")) {
            if (auto* w = FindWidget<QComboBox>(parent, name)) {
                bool ok = false;
                const int index = value.toInt(&ok);
                if (ok && index >= 0 && index < w->count())
                    w->setCurrentIndex(index);
            }
        }
    }
    return true;
}

// A file with some incomplete controls still sets the widgets of the complete ones.
bool ReadXmlToWidget(QObject* parent, const QString& strFile)
{
    std::vector<ControlValue> values;
    if (!ReadValueFromXml(strFile, values))
        return false;
    SetValueToWidget(parent, values);
    return true;
}

// Widgets that are missing are left out of the file, since the record list only holds the ones
// found.
bool SaveWidgetToXml(QObject* parent, const std::vector<std::pair<QString, QString>>& controls,
                     const QString& strFile)
{
    std::vector<ControlValue> values;
    ReadValueFromWidget(parent, controls, values);
    return SaveValueToXml(values, strFile);
}

// Only the name is compared, not the type; the pointer refers into values and is valid only while
// that vector is unchanged.
const QString* FindValue(const std::vector<ControlValue>& values, const QString& strName)
{
    for (const ControlValue& v : values) {
        if (std::get<1>(v) == strName)
            return &std::get<2>(v);
    }
    return nullptr;
}

} // namespace WidgetSave
