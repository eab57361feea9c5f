#pragma once
#include <QCoreApplication>
#include <QString>

#include <string>
#include <tuple>

namespace Json {
class Value;
}

// Typed access to the fields of a page message. Each getter throws a
// translated QString naming the field when it is missing, null, of another
// type or, for the ranged ones, outside the range the desktop dialogs allow;
// the page commands end a message on the first such field.
class PageFields
{
    Q_DECLARE_TR_FUNCTIONS(ORPEX)
public:
    // The field is there and not null.
    static bool Check(const Json::Value& obj, const std::string& strField);
    static double Double(const Json::Value& obj, const std::string& strField);
    // An integer in the signed 32-bit range, also written as an integral real.
    static int Int(const Json::Value& obj, const std::string& strField);
    static QString String(const Json::Value& obj, const std::string& strField);
    // JSON true or false only.
    static bool Bool(const Json::Value& obj, const std::string& strField);

    static int IntIn(const Json::Value& obj, const std::string& strField, int iMin, int iMax);
    // A finite number within the bounds.
    static double DoubleIn(const Json::Value& obj, const std::string& strField, double dbMin, double dbMax);
    // "day", "hour", "minute", "second" of a count-down (0-99 d, 0-23 h,
    // 0-59 min, 0-59 s).
    static std::tuple<int, int, int, int> CountDown(const Json::Value& obj);

    // The trimmed name of a file a page asks for, with the suffix added when
    // missing. Empty, with the reason in strWhy, when it is empty (strEmpty)
    // or holds a path separator, "..", or a control character: the name
    // stays inside its download folder and is no path.
    static QString FileName(const Json::Value& obj, const std::string& strField, const QString& strSuffix,
                            const QString& strEmpty, QString& strWhy);
};
