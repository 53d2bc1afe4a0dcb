/*
 * Picks the text to show for an exception by its actual type, and makes dictionary names fit for
 * SQL statements.
 */
#include "workbench/dbtext.h"

#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QRegularExpression>

namespace tavo::workbench {

QString messageOf(const std::exception &e)
{
    if (const auto *oe = dynamic_cast<const ora::EOracleError *>(&e))
        return oe->Message();
    if (const auto *de = dynamic_cast<const ora::EDatabaseError *>(&e))
        return de->Message();
    return QString::fromLocal8Bit(e.what());
}

QString sqlName(const QString &name)
{
    // Oracle folds unquoted names to upper case, so Emp must become "Emp", while EMP_1 stays
    // plain; inner quotes are doubled.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace tavo::workbench
