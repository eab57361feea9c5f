#include "KXmlFile.h"

#include <QFile>
#include <QSaveFile>
#include <rapidxml_print.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <clocale>
#include <cstdlib>
#include <iterator>
#include <locale.h>
#include <string>

namespace KXml {

int ElementDepth(const char* p)
{
    // Follows rapidxml's own reading of markup (its default flags): comments,
    // CDATA, declarations, processing instructions and <!...> nodes open no
    // element, attribute values are skipped from quote to quote, and names
    // end where rapidxml ends them. At text rapidxml rejects, the count stops:
    // the parser fails there too, no deeper.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto nameChar = [&](char c) { return c != '\0' && !space(c) && c != '/' && c != '>' && c != '?'; };
    const auto attributeChar = [&](char c) { return nameChar(c) && c != '<' && c != '=' && c != '!'; };
    const auto skipPast = [&p](const char* end) {
        p = std::strstr(p, end);
        if (p)
            p += std::strlen(end);
        return p != nullptr;
    };

    int depth = 0;
    int deepest = 0;
    while (*p) {
        if (*p++ != '<')
            continue;
        if (*p == '/') {
            // A closing tag: a name (which may run over '<'), then '>'.
            for (++p; nameChar(*p); ++p) {
            }
            while (space(*p))
                ++p;
            if (depth == 0 || *p != '>')
                break;
            ++p;
            --depth;
            continue;
        }
        if (*p == '?') {
            ++p; // "<?>" does not close itself
            if (!skipPast("?>"))
                break;
            continue;
        }
        if (*p == '!') {
            if (p[1] == '-' && p[2] == '-') {
                p += 3;
                if (!skipPast("-->"))
                    break;
            } else if (std::strncmp(p + 1, "[CDATA[", 7) == 0) {
                p += 8;
                if (!skipPast("]]>"))
                    break;
            } else if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && space(p[8])) {
                // Up to '>', skipping a bracketed internal subset whole.
                for (p += 9; *p && *p != '>'; ++p) {
                    if (*p != '[')
                        continue;
                    int brackets = 1;
                    for (++p; brackets > 0; ++p) {
                        if (!*p)
                            return deepest;
                        brackets += *p == '[' ? 1 : *p == ']' ? -1 : 0;
                    }
                    --p;
                }
                if (!*p)
                    break;
                ++p;
            } else {
                p = std::strchr(p, '>');
                if (!p)
                    break;
                ++p;
            }
            continue;
        }

        // An element: name, attributes, then ">" (contents follow) or "/>".
        const char* name = p;
        while (nameChar(*p))
            ++p;
        if (p == name)
            break;
        while (space(*p))
            ++p;
        while (attributeChar(*p)) {
            while (attributeChar(*p))
                ++p;
            while (space(*p))
                ++p;
            if (*p != '=')
                return deepest;
            ++p;
            while (space(*p))
                ++p;
            const char quote = *p;
            if (quote != '"' && quote != '\'')
                return deepest;
            p = std::strchr(p + 1, quote);
            if (!p)
                return deepest;
            ++p;
            while (space(*p))
                ++p;
        }
        if (*p == '>') {
            ++p;
            deepest = qMax(deepest, ++depth);
        } else if (p[0] == '/' && p[1] == '>') {
            p += 2;
        } else {
            break;
        }
    }
    return deepest;
}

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
        // rapidxml parses nested elements by recursion: a hostile file of
        // deeply nested elements would overflow the stack.
        if (ElementDepth(mBuffer.data()) > kMaxDepth)
            return Result::ParseError;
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
    // The settings files carry the declaration as a processing instruction
    // whose name holds the attributes and whose value is empty; rapidxml
    // prints it <?xml version="1.0" encoding="utf-8" ?>.
    doc.append_node(doc.allocate_node(rapidxml::node_pi, "xml version=\"1.0\" encoding=\"utf-8\"", ""));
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
        // A NUL (only values can hold one) would end the parse of the whole
        // file; as a character reference it reads back as itself.
        for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 4))
            text.replace(at, 1, "&#0;");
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
