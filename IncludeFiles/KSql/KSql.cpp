#include "KSql.h"

#include <QDebug>

KSql* KSql::GetInstance()
{
    static KSql instance;
    return &instance;
}

KSql::KSql() = default;
KSql::~KSql() = default;

bool KSql::IsOpen() const
{
    return false;
}

void KSql::SetErr(const QString& strErr)
{
    qDebug().noquote() << strErr;
    mstrErr = strErr;
}

bool KSql::InsertData(double, double, double, double, double, double, double, double, double)
{
    SetErr(tr("未打开文件"));
    return false;
}

bool KSql::InsertDataPeak(int, double, double, double, double, double, double, double, double, double)
{
    SetErr(tr("未打开文件"));
    return false;
}

bool KSql::UpdateDataPeak(int, double, double, double, double, double, double, double, double, double)
{
    SetErr(tr("未打开文件"));
    return false;
}

bool KSql::InsertInterrupt(double, double, double, int)
{
    SetErr(tr("未打开文件"));
    return false;
}
