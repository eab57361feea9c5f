#include "KXmlFile.h"

#include <QFile>
#include <QSaveFile>
#include <rapidxml_print.hpp>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <iterator>
#include <locale.h>
#include <string>

namespace KXml {

Result File::Load(const QString& strPath)
{
    try {
        mDoc.clear();
        mBuffer.clear();
        QFile file(strPath);
        if (!file.exists())
            return Result::NoFile;
        if (!file.open(QIODevice::ReadOnly))
            return Result::OpenFailed;
        const QByteArray data = file.readAll();
        mBuffer.assign(data.constBegin(), data.constEnd());
        mBuffer.push_back('\0');
        mDoc.parse<0>(mBuffer.data());
        return Result::Ok;
    } catch (const rapidxml::parse_error&) {
        mDoc.clear();
        return Result::ParseError;
    } catch (const std::exception&) {
        mDoc.clear();
        return Result::StdError;
    } catch (...) {
        mDoc.clear();
        return Result::OtherError;
    }
}

QString Text(const Node* node)
{
    if (!node)
        return QString();
    return QString::fromUtf8(node->value(), int(node->value_size()));
}

QString Attribute(const Node* node, const char* name)
{
    if (!node)
        return QString();
    const rapidxml::xml_attribute<char>* attr = node->first_attribute(name);
    if (!attr)
        return QString();
    return QString::fromUtf8(attr->value(), int(attr->value_size()));
}

void AddDeclaration(Document& doc)
{
    Node* decl = doc.allocate_node(rapidxml::node_declaration);
    decl->append_attribute(doc.allocate_attribute("version", "1.0"));
    decl->append_attribute(doc.allocate_attribute("encoding", "utf-8"));
    doc.append_node(decl);
}

Node* AddElement(Document& doc, Node* parent, const char* name, const QString& strText)
{
    const QByteArray utf8 = strText.toUtf8();
    const char* value = utf8.isEmpty() ? nullptr : doc.allocate_string(utf8.constData(), size_t(utf8.size()));
    Node* node = doc.allocate_node(rapidxml::node_element, name, value, 0, value ? size_t(utf8.size()) : 0);
    parent->append_node(node);
    return node;
}

Result Save(const Document& doc, const QString& strPath)
{
    try {
        std::string text;
        rapidxml::print(std::back_inserter(text), doc, 0);
        QSaveFile file(strPath);
        // Unbuffered: a short write (disk full) shows in write()'s result;
        // a buffered one would only fail in a flush that commit() ignores.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Result::OpenFailed;
        if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
            return Result::OpenFailed;
        return Result::Ok;
    } catch (const rapidxml::parse_error&) {
        return Result::ParseError;
    } catch (const std::exception&) {
        return Result::StdError;
    } catch (...) {
        return Result::OtherError;
    }
}

namespace {
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}
} // namespace

int ToInt(const QString& strText)
{
    const QByteArray utf8 = strText.toUtf8();
    const long long v = std::strtoll(utf8.constData(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

double ToDouble(const QString& strText)
{
    const QByteArray utf8 = strText.toUtf8();
    return strtod_l(utf8.constData(), nullptr, CLocale());
}

QString FixedText(double dbValue)
{
    // QString::number ignores the process locale.
    return QString::number(dbValue, 'f', 6);
}

} // namespace KXml
