/*
 * Shows a dialog with one tree for a table typed or preset by the opener: References walks its
 * foreign keys through fkwalk, Dependences lists the tables that point at it. Both buttons clear
 * and refill the same tree, reading owner and table from the edit boxes. The opener sets currUser
 * and currTable before showing, and the dialog copies them into the boxes.
 */
#include "workbench/schema/tableref.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "workbench/schema/fkwalk.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo::workbench {


TfmRef::TfmRef(TMainContext &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmRef"));
    setWindowTitle(QStringLiteral("REFERENCES/DEPENDENCES"));
    setModal(true);
    auto *l = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto upper = [](QLineEdit *e) {
        // setText does not raise textEdited, so writing the upper-case text back cannot loop.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
    };
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    upper(edUser);
    edTabela = new QLineEdit(this);
    edTabela->setObjectName(QStringLiteral("edTabela"));
    upper(edTabela);
    btPrikazi = new QPushButton(QStringLiteral("&References"), this);
    btPrikazi->setObjectName(QStringLiteral("btPrikazi"));
    btPrikazi->setDefault(true);
    btDep = new QPushButton(QStringLiteral("&Dependences"), this);
    btDep->setObjectName(QStringLiteral("btDep"));
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    row->addWidget(new QLabel(QStringLiteral("User:"), this));
    row->addWidget(edUser);
    row->addWidget(new QLabel(QStringLiteral("Table:"), this));
    row->addWidget(edTabela);
    row->addWidget(btPrikazi);
    row->addWidget(btDep);
    row->addWidget(btExit);
    l->addLayout(row);
    tvRef = new QTreeWidget(this);
    tvRef->setObjectName(QStringLiteral("tvRef"));
    tvRef->setHeaderHidden(true);
    l->addWidget(tvRef, 1);
    resize(640, 480);
    connect(btPrikazi, &QPushButton::clicked, this, &TfmRef::btPrikaziClick);
    connect(btDep, &QPushButton::clicked, this, &TfmRef::btDepClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmRef::showEvent(QShowEvent *event)
{
    // Filled at showing rather than in the constructor, because the opener sets the two fields
    // after creating the dialog.
    QDialog::showEvent(event);
    edUser->setText(currUser);
    edTabela->setText(currTable);
}

void TfmRef::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Coming back to the dialog puts the opener's values into the boxes again; text typed there is
    // not stored in currUser or currTable.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        edUser->setText(currUser);
        edTabela->setText(currTable);
    }
}

void TfmRef::btPrikaziClick()
{
    // Starts again with the root table alone, so that tables placed by an earlier walk do not
    // count as already expanded in this one.
    tabTabela = QStringList{edTabela->text()};
    tvRef->clear();
    try {
        fkwalk::walkReferences(m_main.osOracle, tabTabela, edUser->text(), edTabela->text(), tvRef, nullptr);
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    }
    // Reached after an error too, since the message is shown and the exception ends there.
    tvRef->expandAll();
}

void TfmRef::btDepClick()
{
    tvRef->clear();
    try {
        fkwalk::fillDependencies(m_main.osOracle, edUser->text(), edTabela->text(), tvRef);
    } catch (const ora::EOracleError &e) {
        common::IMessageDlg(e.Message(), common::mtError, common::buttonSet(common::mbOK), 0);
    }
    tvRef->expandAll();
}

} // namespace tavo::workbench
