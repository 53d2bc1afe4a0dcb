#pragma once
// The master/detail structure editor: a .mst file for a lookup (detail)
// table, with no key, auto-numbering or lookups.
#include "refresh/exports/nastavi.h"

namespace tavo::refresh {

class TfmNastMast : public TNastaviOsnova
{
    Q_OBJECT
public:
    explicit TfmNastMast(TfmRFS &fm, QWidget *parent = nullptr);

    void cbUporChange();

protected:
    QStringList glava() const override;
    QString vrsticaStolpca(int row) const override;
};

} // namespace tavo::refresh
