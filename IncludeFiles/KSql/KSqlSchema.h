#pragma once
// What the record file's sources share: its connections, its tables and
// columns, the prepared row statements and small helpers for cells, names
// and files. Private to the KSql sources.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <vector>

#include "KSqlError.h"

#include <fcntl.h>
#include <unistd.h>

namespace KSqlSchema {
// The record file's connection and the spare one a file is opened and read
// on before it takes over.
inline const char* const kConnections[2] = {"ORPEXRecordFile", "ORPEXRecordFileSpare"};
inline const QString kCheckConnection = QStringLiteral("ORPEXRecordFileCheck");
inline const QString kDriver = QStringLiteral("QSQLITE");

// ---------------------------------------------------------------------------
// The file's tables, in the order they are created. Every column's
// declaration follows its name.
// ---------------------------------------------------------------------------
struct Column {
    const char* name;
    const char* declaration;
};
struct Table {
    const char* name;
    std::vector<Column> columns;
    const char* constraint;
};

inline const std::vector<Column>& ValueColumns()
{
    static const std::vector<Column> columns = {
        {"time", "REAL DEFAULT 0"},         {"voltage", "REAL DEFAULT 0"},
        {"current", "REAL DEFAULT 0"},      {"power", "REAL DEFAULT 0"},
        {"powerFactor", "REAL DEFAULT 0"},  {"frequency", "REAL DEFAULT 0"},
        {"EValidEnergy", "REAL DEFAULT 0"}, {"ETheoryEnergy", "REAL DEFAULT 0"},
        {"EInvalidEnergy", "REAL DEFAULT 0"}};
    return columns;
}

// Limit columns of testInfo, quantities 1 to 8, Upper then Lower.
inline const char* const kLimitNames[8] = {"voltage",     "current",      "power",         "powerFactor",
                                    "frequency",   "EValidEnergy", "ETheoryEnergy", "EInvalidEnergy"};

inline const std::vector<Table>& Tables()
{
    static const std::vector<Table> tables = [] {
        std::vector<Table> t;
        t.push_back({"deviceInfo",
                     {{"commName", "TEXT"},
                      {"baudRate", "INTEGER DEFAULT 0"},
                      {"deviceName", "TEXT"},
                      {"protocol", "INTEGER DEFAULT 0"}},
                     nullptr});
        std::vector<Column> test = {{"intervalTimeMs", "INTEGER DEFAULT 0"},
                                    {"testMode", "INTEGER DEFAULT 0"},
                                    {"triggerCurrentMa", "REAL DEFAULT 0"},
                                    {"TriggerDurationTimeMs", "INTEGER DEFAULT 0"},
                                    {"startTime", "INTEGER DEFAULT 0"},
                                    {"strStartTime", "TEXT"},
                                    {"endTime", "INTEGER DEFAULT 0"},
                                    {"strEndTime", "TEXT"}};
        static std::vector<std::string> limitColumns;
        for (const char* name : kLimitNames) {
            limitColumns.push_back(std::string(name) + "Upper");
            limitColumns.push_back(std::string(name) + "Lower");
        }
        for (const std::string& name : limitColumns)
            test.push_back({name.c_str(), "REAL DEFAULT 0"});
        test.push_back({"calcElectricEnergy", "INTEGER DEFAULT 1"});
        t.push_back({"testInfo", test, nullptr});
        t.push_back({"data", ValueColumns(), nullptr});
        std::vector<Column> peak = {{"ID", "INTEGER NOT NULL UNIQUE"}};
        peak.insert(peak.end(), ValueColumns().begin(), ValueColumns().end());
        t.push_back({"dataPeak", peak, "PRIMARY KEY([ID] COLLATE[BINARY] ASC)"});
        t.push_back({"interrupt",
                     {{"interruptStart", "REAL DEFAULT 0"},
                      {"interruptEnd", "REAL DEFAULT 0"},
                      {"interruptTime", "REAL DEFAULT 0"},
                      {"interruptIndex", "INTEGER DEFAULT 0"}},
                     nullptr});
        t.push_back({"version", {{"strVersion", "TEXT"}, {"intVersion", "INTEGER"}}, nullptr});
        return t;
    }();
    return tables;
}

inline QString CreateStatement(const Table& table)
{
    QStringList parts;
    for (const Column& c : table.columns)
        parts << QStringLiteral("[%1] %2").arg(QLatin1String(c.name), QLatin1String(c.declaration));
    if (table.constraint)
        parts << QLatin1String(table.constraint);
    return QStringLiteral("CREATE TABLE [%1](%2)").arg(QLatin1String(table.name), parts.join(QStringLiteral(", ")));
}

inline const char* const kStatements[] = {
    "insert into [data](time,voltage,current,power,powerFactor,frequency,EValidEnergy,ETheoryEnergy,"
    "EInvalidEnergy) values(?,?,?,?,?,?,?,?,?)",
    "insert into [dataPeak](ID,time,voltage,current,power,powerFactor,frequency,EValidEnergy,"
    "ETheoryEnergy,EInvalidEnergy) values(?,?,?,?,?,?,?,?,?,?)",
    "update [dataPeak] set time=?,voltage=?,current=?,power=?,powerFactor=?,frequency=?,EValidEnergy=?,"
    "ETheoryEnergy=?,EInvalidEnergy=? where ID=?",
    "insert into [interrupt](interruptStart,interruptEnd,interruptTime,interruptIndex) values(?,?,?,?)"};

inline const char* const kTestInfoColumns =
    "intervalTimeMs, testMode, triggerCurrentMa, TriggerDurationTimeMs, startTime, strStartTime, "
    "endTime, strEndTime,voltageUpper, voltageLower, currentUpper, currentLower, powerUpper, "
    "powerLower, powerFactorUpper, powerFactorLower, frequencyUpper, frequencyLower, "
    "EValidEnergyUpper, EValidEnergyLower, ETheoryEnergyUpper, ETheoryEnergyLower, "
    "EInvalidEnergyUpper, EInvalidEnergyLower, calcElectricEnergy";

inline QString TimeText(const QDateTime& time)
{
    return time.isValid() ? QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("");
}

// A date-time cell: ISO 8601 text with or without milliseconds.
inline QDateTime TimeOfCell(const QVariant& cell)
{
    if (cell.isNull())
        return QDateTime();
    const QString text = cell.toString().trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QLocale::c().toDateTime(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time;
}

inline QString NonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The lowest and highest key of the sample rows (null when there are none)
// as the one row of query.
inline bool QueryKeyRange(QSqlQuery& query)
{
    return query.exec(QStringLiteral("select (select min(rowid) from [data]), (select max(rowid) from [data])"))
           && query.next();
}

// Runs fn on a connection of its own to strFile, then removes the connection.
template <typename Fn>
bool WithConnection(const QString& strName, const QString& strFile, QString& strErr, Fn fn)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, strName);
        db.setDatabaseName(strFile);
        if (!db.open()) {
            strErr = KSqlError::OfDatabase(db);
        } else {
            ok = fn(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(strName);
    return ok;
}

// The version a refusal names: the row's text when it says what its number
// does ("1.0.5" for 10005), else the number as the file holds it.
inline QString VersionName(const QString& strText, const QString& strNumber)
{
    bool bInteger = false;
    const qlonglong n = strNumber.toLongLong(&bInteger);
    const QString fromNumber =
        QStringLiteral("%1.%2.%3").arg(n / 10000).arg(n / 100 % 100).arg(n % 100);
    return bInteger && n >= 0 && strText == fromNumber ? strText : strNumber;
}

// Makes a new name in a folder durable.
inline void SyncFolder(const QString& strFolder)
{
    const int fd = ::open(QFile::encodeName(strFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

inline bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}
} // namespace KSqlSchema
