/*
 * Builds the dialog that turns a grid of table columns into a master/detail structure file. The
 * base class owns the controls and the work flow; the class here lays the controls out and
 * supplies the header line and one text line per column. The constructor must place everything
 * before it hands over to FormCreate.
 */
#include "refresh/exports/nastmast.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavo::refresh {

TfmNastMast::TfmNastMast(TfmRFS &fmRFS, QWidget *parent) : TNastaviOsnova(fmRFS, true, parent)
{
    setObjectName(QStringLiteral("fmNastMast"));
    setWindowTitle(QStringLiteral("Nastavi strukturo prenosa za Master/Detail"));
    // Hidden columns still hold their cells: vrsticaStolpca reads kDec from here.
    for (int c : {kDec, kNull, kOdvKolona, kOdvTabela})
        sgCol->setColumnHidden(c, true);
    auto *file = new QHBoxLayout;
    file->addWidget(edStrFile);
    file->addWidget(spOpenFile);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Strukturna datoteka:"), file);
    form->addRow(QStringLiteral("Uporabnik:"), cbUpor);
    form->addRow(QStringLiteral("Tabela:"), cbTabele);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btPripravi);
    buttons->addWidget(btIzhod1);
    auto *v = new QVBoxLayout(tabNastavi);
    v->addLayout(form);
    v->addWidget(sgCol);
    v->addLayout(buttons);
    connect(cbUpor, &QComboBox::currentTextChanged, this, &TfmNastMast::cbUporChange);
    // Last step, because it expects the finished controls and may call the overrides of this
    // class.
    FormCreate();
}

void TfmNastMast::cbUporChange()
{
    trenUser = cbUpor->currentText();
}

QStringList TfmNastMast::glava() const
{
    return {QStringLiteral("TABELA=") + cbUpor->currentText() + u'.' + cbTabele->currentText()};
}

QString TfmNastMast::vrsticaStolpca(int row) const
{
    QString type = cell(row, kTip);
    if (type == u"NUMBER" && (cell(row, kDec) == u"0" || cell(row, kDec).isEmpty()))
        type = QStringLiteral("INTEGER");
    // SIFRA, marked for update, NUMBER of length 10 without decimals gives
    // "SIFRA,U,INTEGER,10,,,,". The trailing commas keep the unused positions.
    return cell(row, kKolona) + u',' + (cell(row, kUPD) == u"+" ? QStringLiteral("U") : QString()) + u',' + type + u','
           + cell(row, kDol) + QStringLiteral(",,,,");
}

} // namespace tavo::refresh
