#pragma once
// Text the workbench's forms take from the database layer or put into the
// statements they build.
#include "oracle/dataset/sqlscan.h"

#include <QString>

#include <exception>

namespace tavo::workbench {

// The message to show for a failure: the Oracle or data-set message when it
// is one of those, the exception's own text otherwise.
QString messageOf(const std::exception &e);

using ora::sqlName;

} // namespace tavo::workbench
