#pragma once
// The comparison of two structure scripts (see TAVO_UTIL.PCKSTRUKTURE): every
// object of the reference must be in the current script with the same body;
// each missing or differing one becomes an entry. A pure function of the two
// texts as loaded (CR LF or CR line breaks), so the schema comparison form
// and the tests share it.
#include <QList>
#include <QString>

namespace tavo::workbench {

struct TStruDiff
{
    QString type, name, text;
};

struct TStruCompare
{
    QList<TStruDiff> entries;   // at most kMaxEntries
    bool tooMany = false;       // a further difference was found: the walk stopped there
};

inline constexpr int kMaxStruDiffs = 500;

// reference: the source script; current: the destination. nizNeObstaja and
// nizNiEnako are the form's texts for a missing object and a differing unit.
TStruCompare compareStructures(const QString &reference, const QString &current, const QString &nizNeObstaja,
                               const QString &nizNiEnako);

} // namespace tavo::workbench
