/*
 * Keeps a session and a package name, both to be set before the first call, and offers one
 * function per result type on top of a single private call().
 */
#pragma once
// TOraclePackage: calls a stored procedure or function of a package by name.
#include "oracle/oraclesession.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace tavo::ora {

class TOraclePackage : public QObject {
    Q_OBJECT
public:
    explicit TOraclePackage(QObject *parent = nullptr) : QObject(parent) {}

    TOracleSession *Session() const { return session_; }
    void SetSession(TOracleSession *session) { session_ = session; }
    // "OWNER.PACKAGE" or "PACKAGE" (the session user's, or any owner's).
    QString PackageName() const { return packageName_; }
    void SetPackageName(const QString &name) { packageName_ = name; }

    // Any result is dropped, so a stored function can be run this way too.
    void CallProcedure(const QString &name, const QVariantList &parameters = {});
    QString CallStringFunction(const QString &name, const QVariantList &parameters = {});
    qlonglong CallIntegerFunction(const QString &name, const QVariantList &parameters = {});
    double CallFloatFunction(const QString &name, const QVariantList &parameters = {});
    QDateTime CallDateFunction(const QString &name, const QVariantList &parameters = {});

private:
    QVariant call(const QString &name, const QVariantList &parameters);

    // Becomes null when the session is destroyed, so a later call raises ORA-03114 instead of
    // using a dangling pointer.
    QPointer<TOracleSession> session_;
    QString packageName_;
};

} // namespace tavo::ora
