/*
 * Reads typed values out of a parsed JSON page message and throws PageFields::Error at the first
 * field that does not fit. Checks build on each other: presence, then type, then value. Malformed
 * marks the first two kinds of failure and Refuse marks the third, so a caller can tell a broken
 * message from a value it refuses. Ranged reads take their bounds from a RangedFields list built
 * by PageRanges.
 */
#include "PageFields.h"

#include <json/json.h>

#include <cmath>

#include "FileNameRule.h"

namespace {
QString Name(const std::string& strField)
{
    return QString::fromStdString(strField);
}

// A malformed message: the field is missing or of another type.
[[noreturn]] void Malformed(const std::string& strField, const QString& strWhy)
{
    throw PageFields::Error{strField, strWhy, false};
}
} // namespace

void PageFields::Refuse(const std::string& strField, const QString& strWhy)
{
    throw Error{strField, strWhy, true};
}

bool PageFields::Check(const Json::Value& obj, const std::string& strField)
{
    // A member that is present but null counts as missing, so Check either returns true or throws;
    // it never returns false.
    if (!obj.isMember(strField) || obj[strField].isNull())
        Malformed(strField, tr("json中%1字段不存在").arg(Name(strField)));
    return true;
}

double PageFields::Double(const Json::Value& obj, const std::string& strField)
{
    Check(obj, strField);
    const Json::Value& value = obj[strField];
    // A JSON true or false is never accepted as a number here.
    if (!value.isNumeric() || value.isBool())
        Malformed(strField, tr("json字段(%1)的值不是double类型").arg(Name(strField)));
    return value.asDouble();
}

int PageFields::Int(const Json::Value& obj, const std::string& strField)
{
    Check(obj, strField);
    const Json::Value& value = obj[strField];
    if (!value.isNumeric() || value.isBool())
        Malformed(strField, tr("json字段(%1)的值不是整数").arg(Name(strField)));
    // isInt: an integer, or an integral real, inside the signed 32-bit range.
    if (!value.isInt())
        Refuse(strField, FieldRanges::NotWhole());
    return value.asInt();
}

QString PageFields::String(const Json::Value& obj, const std::string& strField)
{
    Check(obj, strField);
    const Json::Value& value = obj[strField];
    if (!value.isString())
        Malformed(strField, tr("json字段(%1)的值不是字符串").arg(Name(strField)));
    return QString::fromStdString(value.asString());
}

bool PageFields::Bool(const Json::Value& obj, const std::string& strField)
{
    Check(obj, strField);
    const Json::Value& value = obj[strField];
    if (!value.isBool())
        Malformed(strField, tr("json字段(%1)的值不是布尔型").arg(Name(strField)));
    return value.asBool();
}

int PageFields::IntIn(const Json::Value& obj, const std::string& strField, int iMin, int iMax)
{
    const int i = Int(obj, strField);
    const FieldRanges::IntRange range{iMin, iMax};
    if (!range.Holds(i))
        Refuse(strField, FieldRanges::OutOfRange(range));
    return i;
}

int PageFields::IntIn(const Json::Value& obj, const std::string& strField, const RangedFields& fields)
{
    // The range lookup never throws; a name absent from the list gets the empty range. The int is
    // widened to double for the range's test.
    const FieldRanges::DoubleRange range = PageRanges::Of(fields, strField);
    const int i = Int(obj, strField);
    if (!range.Holds(i))
        Refuse(strField, FieldRanges::OutOfRange(range));
    return i;
}

double PageFields::DoubleIn(const Json::Value& obj, const std::string& strField, const RangedFields& fields)
{
    const FieldRanges::DoubleRange range = PageRanges::Of(fields, strField);
    const double db = Double(obj, strField);
    if (!range.Holds(db))
        Refuse(strField, FieldRanges::OutOfRange(range));
    return db;
}

std::tuple<int, int, int, int> PageFields::CountDown(const Json::Value& obj)
{
    const RangedFields fields = PageRanges::CountDown();
    // Fields are read in this order, so the first one that fails throws and the later ones go
    // unchecked.
    const int d = IntIn(obj, "day", fields);
    const int h = IntIn(obj, "hour", fields);
    const int m = IntIn(obj, "minute", fields);
    const int s = IntIn(obj, "second", fields);
    return {d, h, m, s};
}

QString PageFields::FileName(const Json::Value& obj, const std::string& strField, const QString& strSuffix,
                             const QString& strEmpty)
{
    // Only surrounding white space is dropped, so a name of nothing but spaces counts as empty.
    const QString name = String(obj, strField).trimmed();
    if (name.isEmpty())
        Refuse(strField, strEmpty);
    // The rule of every file name the program takes, the desktop's too.
    const QString strProblem = FileNameRule::Problem(name);
    if (!strProblem.isEmpty())
        Refuse(strField, strProblem);
    // The suffix test ignores case and runs after the rule check: "Data.XLSX" with ".xlsx" is kept
    // as it is, while "data" becomes "data.xlsx".
    return name.endsWith(strSuffix, Qt::CaseInsensitive) ? name : name + strSuffix;
}
