#pragma once
// The DBF viewer: the records of an open DBF engine object in a grid, for
// reviewing and correcting them, with a navigator.
#include <QAbstractTableModel>
#include <QDialog>

class QPushButton;
class QTableView;
class QWidget;

namespace tavo::dbf {
class TXBase;
}

namespace tavo::refresh {

// The records of an open engine object as rows, its fields as columns. An
// edit is stored and posted at once; a deleted record shows "*" in its row
// header.
class TXBaseModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TXBaseModel(dbf::TXBase &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void appendRecord();
    void toggleDeleted(int row);
    void reload();

private:
    void go(int row) const;
    dbf::TXBase &t;
};

class TfmDBF : public QDialog
{
    Q_OBJECT
public:
    // table must be open.
    explicit TfmDBF(dbf::TXBase &table, QWidget *parent = nullptr);

    TXBaseModel *dsDBF;
    QTableView *dbgDBF;
    QWidget *dbnDBF;
    QPushButton *btFirst, *btPrior, *btNext, *btLast, *btInsert, *btDelete, *btRefresh;
    QPushButton *btIzhod;

public slots:
    void btIzhodClick();

private:
    void moveTo(int row);
};

} // namespace tavo::refresh
