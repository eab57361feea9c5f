#pragma once
#include <QCoreApplication>
#include <QString>

#include <string>
#include <tuple>

#include "PageRanges.h"

namespace Json {
class Value;
}

// Typed access to the fields of a page message. Each getter throws an Error
// naming the field when it is missing, null, of another type or, for the
// ranged ones, outside what the desktop dialogs allow (with the dialogs'
// reason, FieldRanges); the page commands end a message on the first such
// field and tell the page that sent it why.
class PageFields
{
    Q_DECLARE_TR_FUNCTIONS(ORPEX)
public:
    struct Error
    {
        std::string field;
        QString strWhy;   // translated
        // The field is there and of its type, but its value is not one the
        // command takes: a refusal. Otherwise the message is malformed.
        bool bValue = false;
    };

    // The field is there and not null.
    static bool Check(const Json::Value& obj, const std::string& strField);
    static double Double(const Json::Value& obj, const std::string& strField);
    // An integer in the signed 32-bit range, also written as an integral
    // real; another number is a value the command does not take.
    static int Int(const Json::Value& obj, const std::string& strField);
    static QString String(const Json::Value& obj, const std::string& strField);
    // JSON true or false only.
    static bool Bool(const Json::Value& obj, const std::string& strField);

    static int IntIn(const Json::Value& obj, const std::string& strField, int iMin, int iMax);
    // A field of a dialog whose fields' ranges are given (PageRanges): a
    // whole number, or a finite number, within the field's range.
    static int IntIn(const Json::Value& obj, const std::string& strField, const RangedFields& fields);
    static double DoubleIn(const Json::Value& obj, const std::string& strField, const RangedFields& fields);
    // "day", "hour", "minute", "second" of a count-down, each in its range.
    static std::tuple<int, int, int, int> CountDown(const Json::Value& obj);

    // The trimmed name of a file a page asks for, with the suffix added when
    // missing. A name that is empty (strEmpty) is refused, and so is one the
    // desktop refuses (FileNameRule): the name stays inside its download
    // folder and is no path.
    static QString FileName(const Json::Value& obj, const std::string& strField, const QString& strSuffix,
                            const QString& strEmpty);

    // Refuses the field's value with the reason.
    [[noreturn]] static void Refuse(const std::string& strField, const QString& strWhy);
};
