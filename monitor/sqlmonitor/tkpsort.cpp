/*
 * Builds the sort-option dialog from one table and keeps a comma-separated list in step with its
 * check boxes. The text of the edit is the only record of the order: a toggled box adds or removes
 * its own name there. Text placed in the edit beforehand is read by the show event, cleared, and
 * built up again by checking the boxes it names. Saving copies the text to the monitor context,
 * while leaving by the other button changes nothing there.
 */
#include "monitor/sqlmonitor/tkpsort.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

// Positions matter: an option's index here is also the index of its box in cbOptions, and the
// constructor cuts the table into groups by position. A new entry needs both array sizes and the
// group ranges changed with it.
const std::array<TfmTkprofSort::Option, 22> &TfmTkprofSort::options()
{
    static const std::array<Option, 22> list{{
        {"PRSCNT", "PRSCNT- Number of time parsing"},
        {"PRSCPU", "PRSCPU - CPU time spent parsing"},
        {"PRSELA", "PRSELA - Elapsed time spent parsing"},
        {"PRSDSK", "PRSDSK - Nr.of ph.reads from disk during parse"},
        {"PRSQRY", "PRSQRY - Nr.of consistent mode block reads during parse"},
        {"PRSCU", "PRSCU - Nr.of current mode block reads during parse"},
        {"PRSMIS", "PRSMIS - Nr.of library cache misses during parse"},
        {"EXEQRY", "EXEQRY - Nr.of consistent mode block reads during execute"},
        {"EXECNT", "EXECNT - Number of executes"},
        {"EXECPU", "EXECPU - CPU time spent executing"},
        {"EXEELA", "EXEELA - Elapsed time spent executing"},
        {"EXECU", "EXECU - Nr.of current mode block reads during execute"},
        {"EXEDSK", "EXEDSK - Nr.of psh.reads from disk during execute"},
        {"EXEROW", "EXEROW - Nr.of rows processed during execute"},
        {"EXEMIS", "EXEMIS - Nr.of library cache misses during execute"},
        {"FCHCPU", "FCHCPU - CPU time spent fetching"},
        {"FCHQRY", "FCHQRY - Nr.of consistent mode block reads during fetch"},
        {"FCHCU", "FCHCU - Nr.of current mode block reads during fetch"},
        {"FCHELA", "FCHELA - Elapsed time spent fetching"},
        {"FCHDSK", "FCHDSK - Nr.of psh.reads from disk during fetch"},
        {"FCHCNT", "FCHCNT - Number of fetches"},
        {"FCHROW", "FCHROW - Number of rows fetched"},
    }};
    return list;
}

TfmTkprofSort::TfmTkprofSort(MonitorContext &fmMonitor, QWidget *parent)
    : QDialog(parent), edSort(new QLineEdit(this)), btShrani(new QPushButton(QStringLiteral("&Shrani"), this)),
      btZapri(new QPushButton(QStringLiteral("&Zapri"), this)), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("TfmTkprofSort"));
    setWindowTitle(QStringLiteral("TKPROF sortirni parametri"));
    edSort->setObjectName(QStringLiteral("edSort"));
    edSort->setReadOnly(true);
    btShrani->setObjectName(QStringLiteral("btShrani"));
    btZapri->setObjectName(QStringLiteral("btZapri"));

    auto *top = new QVBoxLayout(this);
    top->addWidget(edSort);
    auto *groups = new QHBoxLayout;
    top->addLayout(groups);
    // Parse options first, then execute from EXEQRY, then fetch from FCHCPU.
    const struct
    {
        const char *title;
        std::size_t from, to;
    } ranges[] = {{"Parse", 0, 7}, {"Execute", 7, 15}, {"Fetch", 15, 22}};
    // The ranges are half open, so 0 to 6 are parse, 7 to 14 execute and 15 to 21 fetch: 7 + 8 + 7
    // boxes fill the 22 places of cbOptions.
    for (const auto &r : ranges) {
        auto *group = new QGroupBox(QString::fromLatin1(r.title), this);
        auto *lay = new QVBoxLayout(group);
        for (std::size_t i = r.from; i < r.to; ++i) {
            const Option &o = options()[i];
            auto *cb = new QCheckBox(QString::fromLatin1(o.caption), group);
            cb->setObjectName(QStringLiteral("cb") + QString::fromLatin1(o.name));
            lay->addWidget(cb);
            cbOptions[i] = cb;
            const QString name = QString::fromLatin1(o.name);
            // The name is captured by value because the loop's variable is gone when the signal
            // arrives. The signal also comes from setChecked, which FormActivate relies on.
            connect(cb, &QCheckBox::toggled, this, [this, name] { toggle(name); });
        }
        lay->addStretch();
        groups->addWidget(group);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btShrani);
    buttons->addWidget(btZapri);
    top->addLayout(buttons);

    connect(btShrani, &QPushButton::clicked, this, &TfmTkprofSort::btShraniClick);
    connect(btZapri, &QPushButton::clicked, this, &QDialog::reject);
}

// Compares the exact name, unlike FormActivate; an unknown name gives nullptr, so test the result.
QCheckBox *TfmTkprofSort::box(const QString &option) const
{
    for (std::size_t i = 0; i < options().size(); ++i)
        if (option == QLatin1String(options()[i].name))
            return cbOptions[i];
    return nullptr;
}

void TfmTkprofSort::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// The list rebuilds itself through the signals: checking a box runs toggle, which appends its
// name. "EXECPU,PRSCNT" comes back in that order, a name that matches no caption is dropped, and a
// repeated one finds its box already checked and adds nothing.
void TfmTkprofSort::FormActivate()
{
    const QStringList items = edSort->text().split(u',');
    edSort->clear();
    // Boxes left checked from an earlier showing would otherwise be missing from the list.
    for (QCheckBox *cb : cbOptions) {
        // Unblocked, unchecking would run toggle on the list just emptied and add the very name
        // being removed.
        const QSignalBlocker block(cb);
        cb->setChecked(false);
    }
    for (const QString &item : items) {
        // An empty item (an empty list, or ",,") names no option; every caption contains it.
        if (item.isEmpty())
            continue;
        for (QCheckBox *cb : cbOptions)
            if (cb->text().contains(item))
                cb->setChecked(true);
    }
}

// Flips membership without looking at the box, so list and boxes agree only while one signal means
// one change. With "PRSCNT,EXECPU", toggling PRSCNT leaves "EXECPU".
void TfmTkprofSort::toggle(const QString &option)
{
    QStringList list = edSort->text().split(u',', Qt::SkipEmptyParts);
    if (list.contains(option))
        list.removeAll(option);
    else
        list << option;
    edSort->setText(list.join(u','));
}

void TfmTkprofSort::btShraniClick()
{
    m_fmMonitor.currTkprofSort = edSort->text();
    accept();
}

} // namespace tavo::monitor
