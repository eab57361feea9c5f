#include "PageFields.h"

#include <json/json.h>

#include <cmath>

namespace {
constexpr int kMaxCountDownDays = 99;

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

QString PageFields::NotANumber()
{
    return QCoreApplication::translate("DialogSupport", "请输入数值");
}

QString PageFields::NotWhole()
{
    return QCoreApplication::translate("DialogSupport", "请输入整数");
}

QString PageFields::OutOfRange(const QString& strRange)
{
    return QCoreApplication::translate("DialogSupport", "请输入 %1 范围内的数值").arg(strRange);
}

void PageFields::Refuse(const std::string& strField, const QString& strWhy)
{
    throw Error{strField, strWhy, true};
}

bool PageFields::Check(const Json::Value& obj, const std::string& strField)
{
    if (!obj.isMember(strField) || obj[strField].isNull())
        Malformed(strField, tr("json中%1字段不存在").arg(Name(strField)));
    return true;
}

double PageFields::Double(const Json::Value& obj, const std::string& strField)
{
    Check(obj, strField);
    const Json::Value& value = obj[strField];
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
        Refuse(strField, NotWhole());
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
    if (i < iMin || i > iMax)
        Refuse(strField, OutOfRange(QStringLiteral("%1 - %2").arg(iMin).arg(iMax)));
    return i;
}

double PageFields::DoubleIn(const Json::Value& obj, const std::string& strField, double dbMin, double dbMax)
{
    const double db = Double(obj, strField);
    if (!std::isfinite(db) || db < dbMin || db > dbMax)
        Refuse(strField, OutOfRange(QStringLiteral("%1 - %2").arg(dbMin).arg(dbMax)));
    return db;
}

std::tuple<int, int, int, int> PageFields::CountDown(const Json::Value& obj)
{
    const int d = IntIn(obj, "day", 0, kMaxCountDownDays);
    const int h = IntIn(obj, "hour", 0, 23);
    const int m = IntIn(obj, "minute", 0, 59);
    const int s = IntIn(obj, "second", 0, 59);
    return {d, h, m, s};
}

QString PageFields::FileName(const Json::Value& obj, const std::string& strField, const QString& strSuffix,
                             const QString& strEmpty)
{
    const QString name = String(obj, strField).trimmed();
    if (name.isEmpty())
        Refuse(strField, strEmpty);
    bool bControl = false;
    for (const QChar c : name)
        bControl = bControl || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    // Nothing else than the file type the folder holds can be made to be
    // served from it either.
    if (bControl || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        Refuse(strField, tr("文件名称不能包含路径分隔符、\"..\"或控制字符"));
    // A hidden file is not served: the page would be offered a link that
    // leads nowhere.
    if (name.startsWith(QLatin1Char('.')))
        Refuse(strField, tr("文件名称不能以\".\"开头"));
    return name.endsWith(strSuffix, Qt::CaseInsensitive) ? name : name + strSuffix;
}
