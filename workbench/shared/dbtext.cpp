/*
 * Picks the text to show for a caught exception by its dynamic type, trying the Oracle error, then
 * the data-set error, then what().
 */
#include "workbench/shared/dbtext.h"

#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

namespace tavo::workbench {

QString messageOf(const std::exception &e)
{
    if (const auto *oe = dynamic_cast<const ora::EOracleError *>(&e))
        return oe->Message();
    if (const auto *de = dynamic_cast<const ora::EDatabaseError *>(&e))
        return de->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace tavo::workbench
