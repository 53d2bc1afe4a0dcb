#pragma once
// Text the workbench's forms take from the database layer or put into the
// statements they build.
#include <QString>

#include <exception>

namespace tavo::workbench {

// The message to show for a failure: the Oracle or data-set message when it
// is one of those, the exception's own text otherwise.
QString messageOf(const std::exception &e);

// A dictionary name as it can stand in a statement: plain when it is an
// ordinary identifier, quoted otherwise.
QString sqlName(const QString &name);

} // namespace tavo::workbench
