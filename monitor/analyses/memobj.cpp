/*
 * Shows object sizes from dba_object_size in a grid, filtered by owner, name and type. The
 * constructor builds the query with three bind variables, chains dataset, model and grid, and
 * leaves the grid hidden. The refresh slot, reached from the button or by Return in the owner and
 * name edits, closes the dataset, turns the filters into LIKE patterns, opens it again and shows
 * the grid. The MonitorContext is held by reference, so it must outlive the form.
 */
#include "monitor/analyses/memobj.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmMemObj::TfmMemObj(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quObj(new ora::TOracleDataSet(this)), dsObj(new ora::TOracleDataModel(this)),
      m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmMemObj"));
    setWindowTitle(QStringLiteral("Analiza spomina (objekti)"));
    quObj->setObjectName(QStringLiteral("quObj"));
    quObj->SetSession(&m_fmMonitor.osOracle);
    // All three conditions must hold at once, so a filter left open has to be bound to a pattern
    // that matches everything, not left unset.
    quObj->SetSQL(QStringLiteral("select substr(owner,1,20),name,type,source_size,parsed_size,code_size,error_size\n"
                                 "   from dba_object_size\n"
                                 "  where owner like :userVH and name like :nameVH and type like :typeVH"));
    quObj->DeclareVariable(QStringLiteral("userVH"), ora::otString);
    quObj->DeclareVariable(QStringLiteral("nameVH"), ora::otString);
    quObj->DeclareVariable(QStringLiteral("typeVH"), ora::otString);
    dsObj->SetDataSet(quObj);

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    layout->addLayout(filters);
    edUser = new QLineEdit(m_fmMonitor.currUser, this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // Editable, so a pattern can be typed as well: PACKAGE% finds both PACKAGE and PACKAGE BODY.
    cbType->setEditable(true);
    cbType->addItems({QStringLiteral("ALL"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
                      QStringLiteral("PACKAGE BODY"), QStringLiteral("PROCEDURE"), QStringLiteral("SEQUENCE"),
                      QStringLiteral("SYNONYM"), QStringLiteral("TABLE"), QStringLiteral("TYPE"), QStringLiteral("VIEW")});
    btOsvezi = new QPushButton(QStringLiteral("&Osveži"), this);
    btOsvezi->setObjectName(QStringLiteral("btOsvezi"));
    btOsvezi->setDefault(true);
    filters->addWidget(new QLabel(QStringLiteral("Lastnik:"), this));
    filters->addWidget(edUser);
    filters->addWidget(new QLabel(QStringLiteral("Ime:"), this));
    filters->addWidget(edName);
    filters->addWidget(new QLabel(QStringLiteral("Tip:"), this));
    filters->addWidget(cbType);
    filters->addWidget(btOsvezi);
    filters->addStretch();
    dbgObj = new TThemedDBGrid(this);
    dbgObj->setObjectName(QStringLiteral("dbgObj"));
    dbgObj->SetDataSource(dsObj);
    dbgObj->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Until the first refresh the grid is hidden but keeps its place, so the
    // filters stay at the top.
    QSizePolicy keepPlace = dbgObj->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    dbgObj->setSizePolicy(keepPlace);
    dbgObj->hide();
    layout->addWidget(dbgObj, 1);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmMemObj::btOsveziClick);
    // The form is a plain QWidget, where a default button does not answer Return as it does in a
    // QDialog, so the edits are connected themselves.
    for (QLineEdit *e : {edUser, edName})
        connect(e, &QLineEdit::returnPressed, this, &TfmMemObj::btOsveziClick);
}

void TfmMemObj::btOsveziClick()
{
    m_fmMonitor.applyDebug(this);
    // Closed first, so that Open runs the query again with the new values.
    quObj->Close();
    const QString type = cbType->currentText();
    // Oracle treats an empty string as null, and LIKE null matches no row; an empty edit therefore
    // becomes "%". Text that is given goes in unchanged, so its own % and _ work as wildcards.
    quObj->SetVariable(QStringLiteral("userVH"), edUser->text().isEmpty() ? QStringLiteral("%") : edUser->text());
    quObj->SetVariable(QStringLiteral("nameVH"), edName->text().isEmpty() ? QStringLiteral("%") : edName->text());
    quObj->SetVariable(QStringLiteral("typeVH"),
                       type.isEmpty() || type == QStringLiteral("ALL") ? QStringLiteral("%") : type);
    try {
        quObj->Open();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    // Reached after a failed Open too, once the message has been closed.
    dbgObj->show();
}

} // namespace tavo::monitor
