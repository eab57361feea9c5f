#pragma once
#include <QString>
#include <rapidxml.hpp>
#include <vector>

// Small helpers around rapidxml shared by the settings store, the device
// catalogue and the limit sets: load and parse a whole file, build elements
// from QStrings, print and replace a file atomically, and the C-locale number
// conversions these files use.
namespace KXml {

using Node = rapidxml::xml_node<char>;
using Document = rapidxml::xml_document<char>;

enum class Result {
    Ok,
    NoFile,      // the file does not exist
    OpenFailed,  // it exists but cannot be read, or cannot be written
    ParseError,  // rapidxml rejected the text
    StdError,    // another standard exception
    OtherError   // anything else
};

// The deepest nesting of elements in a zero-terminated text, as rapidxml
// would parse it (up to the point where it would fail).
int ElementDepth(const char* pszText);

// A parsed file. The document points into the buffer, so both live here.
// Files nested deeper than kMaxDepth are refused as a parse error.
class File
{
public:
    static constexpr int kMaxDepth = 256;
    Result Load(const QString& strPath);
    Document& Doc() { return mDoc; }
    Node* Root(const char* name) { return mDoc.first_node(name); }

private:
    std::vector<char> mBuffer;
    Document mDoc;
};

// The text of a node (UTF-8), empty for a null node.
QString Text(const Node* node);
// The value of an attribute, empty when the node or the attribute is missing.
QString Attribute(const Node* node, const char* name);

// Appends the XML declaration line (version 1.0, utf-8) to a document.
void AddDeclaration(Document& doc);
// Appends an element with a text (copied into the document) to parent.
Node* AddElement(Document& doc, Node* parent, const char* name, const QString& strText = QString());

// Prints the document (tab indentation, one element per line) and replaces
// the file with it in one step: a failed write leaves the old file whole.
Result Save(const Document& doc, const QString& strPath);

// The C library's decimal conversions in the C locale whatever the process
// locale: leading digits count, anything else reads 0.
int ToInt(const QString& strText);
double ToDouble(const QString& strText);
// A double written with six decimals and a point ("%f" in the C locale).
QString FixedText(double dbValue);

} // namespace KXml
