/*
 * Each typed function goes through call(), which raises ORA-03114 without a session, otherwise
 * holds the session for the length of the driver call and returns a QVariant for the wrapper to
 * convert.
 */
#include "oracle/oraclepackage.h"

namespace tavo::ora {

QVariant TOraclePackage::call(const QString &name, const QVariantList &parameters)
{
    if (!session_)
        throwOra(3114);
    TOracleSession::Call call(*session_, this);
    return call.driver().callStored(packageName_, name, parameters);
}

void TOraclePackage::CallProcedure(const QString &name, const QVariantList &parameters) { call(name, parameters); }

QString TOraclePackage::CallStringFunction(const QString &name, const QVariantList &parameters)
{
    const QVariant v = call(name, parameters);
    // A date is written in the session's own date format, not in the one QVariant would use.
    if (v.typeId() == QMetaType::QDateTime && session_)
        return session_->FormatDate(v.toDateTime());
    return v.toString();
}

qlonglong TOraclePackage::CallIntegerFunction(const QString &name, const QVariantList &parameters)
{
    const QVariant v = call(name, parameters);
    // Fractions are rounded to the nearest whole number, so 2.6 gives 3.
    return v.typeId() == QMetaType::Double ? qRound64(v.toDouble()) : v.toLongLong();
}

double TOraclePackage::CallFloatFunction(const QString &name, const QVariantList &parameters)
{
    return call(name, parameters).toDouble();
}

QDateTime TOraclePackage::CallDateFunction(const QString &name, const QVariantList &parameters)
{
    return call(name, parameters).toDateTime();
}

} // namespace tavo::ora
