/*
 * Lists the server's statistics for multiple selection and keeps the selection in a list file.
 * FormCreate has to be called after construction, since the constructor runs no query; it fills
 * the list and then selects through selectFromList. Load uses selectFromList too, while Save
 * writes the current selection and leaves nizStat alone. The current folder and file name live in
 * the shared MonitorContext, the numbers in the performance form.
 */
#include "monitor/performance/choosestat.h"

#include "common/dialoghooks.h"
#include "monitor/shared/dialogs.h"
#include "monitor/performance/perfsistem.h"
#include "oracle/oraclequery.h"
#include "platform/paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmChooseStat::TfmChooseStat(MonitorContext &fmMonitor, TfmPerfSistem &fmPerfSistem, QWidget *parent)
    : QDialog(parent), lbStat(new QListWidget), edComment(new QLineEdit), btSave(new QPushButton(QStringLiteral("Save"))),
      btLoad(new QPushButton(QStringLiteral("&Load"))), btClose(new QPushButton(QStringLiteral("Close"))),
      quStat(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor), m_fmPerfSistem(fmPerfSistem)
{
    setObjectName(QStringLiteral("fmChooseStat"));
    setWindowTitle(kDesignCaption);
    lbStat->setObjectName(QStringLiteral("lbStat"));
    lbStat->setSelectionMode(QAbstractItemView::MultiSelection);
    edComment->setObjectName(QStringLiteral("edComment"));
    btSave->setObjectName(QStringLiteral("btSave"));
    btLoad->setObjectName(QStringLiteral("btLoad"));
    btClose->setObjectName(QStringLiteral("btClose"));
    quStat->setObjectName(QStringLiteral("quStat"));
    quStat->SetSession(&m_fmMonitor.osOracle);
    quStat->SQL() = QStringList{QStringLiteral("select statistic#,name from v$sysstat")};

    auto *comment = new QHBoxLayout;
    auto *lbComment = new QLabel(QStringLiteral("Comment:"));
    lbComment->setBuddy(edComment);
    comment->addWidget(lbComment);
    comment->addWidget(edComment);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btSave);
    buttons->addWidget(btLoad);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(comment);
    lay->addWidget(lbStat);
    lay->addLayout(buttons);
    resize(480, 560);

    connect(btSave, &QPushButton::clicked, this, &TfmChooseStat::btSaveClick);
    connect(btLoad, &QPushButton::clicked, this, &TfmChooseStat::btLoadClick);
    // Close only ends the dialog; a changed selection reaches a file through Save alone.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmChooseStat::FormCreate()
{
    quStat->SetDebug(m_fmMonitor.debugFlag);
    lbStat->clear();
    for (quStat->Execute(); !quStat->Eof(); quStat->Next())
        lbStat->addItem(TfmPerfSistem::statisticEntry(quStat->FieldAsInteger(0), quStat->FieldAsString(1)));
    quStat->Close();
    // Runs after the list is filled, because it can select only rows that exist.
    selectFromList(m_fmMonitor.currDir, m_fmMonitor.currStat);
}

void TfmChooseStat::selectFromList(const QString &fileDir, const QString &fileName)
{
    QString komentar;
    // The numbers go straight into the performance form's nizStat, so loading here changes that
    // form's list as well.
    TfmPerfSistem::readStatistics(fileDir, fileName, m_fmPerfSistem.nizStat, komentar);
    edComment->setText(komentar);
    for (int i = 0; i < lbStat->count(); ++i) {
        QListWidgetItem *item = lbStat->item(i);
        const QString number = TfmPerfSistem::statisticNumber(item->text());
        // The commas on both sides make the match exact: in ",14,40," the search for ",4," finds
        // nothing, while ",14," is found. An entry without a number is deselected.
        item->setSelected(!number.isEmpty() && m_fmPerfSistem.nizStat.contains(u',' + number + u','));
    }
}

void TfmChooseStat::btSaveClick()
{
    // The first line is the comment, even when empty; the selected entries follow with their full
    // text.
    QStringList lines{edComment->text()};
    for (int i = 0; i < lbStat->count(); ++i)
        if (lbStat->item(i)->isSelected())
            lines << lbStat->item(i)->text();
    const QString file = common::askFileName(this, {.save = true,
                                                    .directory = platform::mapWindowsPath(m_fmMonitor.currDir),
                                                    .filter = QStringLiteral("sta (*.sta)"),
                                                    .defaultSuffix = QStringLiteral("sta"),
                                                    .proposedName = m_fmMonitor.currStat});
    if (file.isEmpty())
        return;
    if (!writeAnsiLines(file, lines))
        return;
    // Reached only after a successful write, so a cancelled or failed save leaves the current file
    // as it was.
    MonitorContext::FileDirName(file, m_fmMonitor.currStat, m_fmMonitor.currDir);
}

void TfmChooseStat::btLoadClick()
{
    const QString file = common::askFileName(this, {.directory = platform::mapWindowsPath(m_fmMonitor.currDir),
                                                    .filter = QStringLiteral("sta (*.sta)"),
                                                    .defaultSuffix = QStringLiteral("sta")});
    if (file.isEmpty())
        return;
    // The chosen file becomes the current one before it is read, and its entries replace the
    // selection instead of adding to it.
    MonitorContext::FileDirName(file, m_fmMonitor.currStat, m_fmMonitor.currDir);
    selectFromList(m_fmMonitor.currDir, m_fmMonitor.currStat);
}

} // namespace tavo::monitor
