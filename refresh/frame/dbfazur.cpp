/*
 * Shows the records of an open DBF table in a grid and lets the user correct them in place. The
 * model keeps no copy of the data: it shares one current record with the engine object, so each
 * read or write of a record first moves the engine to the wanted row. The dialog builds the grid
 * and the navigator in code. Its buttons either move the grid's current cell or call the model,
 * which changes the table and then tells the view what to read again.
 */
#include "refresh/frame/dbfazur.h"

#include "refresh/dbf/xbase1.h"
#include "refresh/frame/rfsui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::refresh {

TXBaseModel::TXBaseModel(dbf::TXBase &table, QObject *parent) : QAbstractTableModel(parent), t(table) {}

int TXBaseModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent gives 0; a closed table gives an empty
    // grid.
    return parent.isValid() || !t.Active() ? 0 : int(t.RecordCount());
}

int TXBaseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !t.Active() ? 0 : t.FieldCount();
}

void TXBaseModel::go(int row) const
{
    // Rows count from 0 and records from 1, so row 4 is record 5. While the view reads cell after
    // cell of one row, the engine already stands there and is not moved again.
    if (int(t.Recno()) != row + 1)
        t.GotoRecord(quint32(row + 1));
}

QVariant TXBaseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    try {
        go(index.row());
        return t.GetFieldByNumber(index.column() + 1);
    } catch (const std::exception &) {
        return {};  // a record that cannot be read shows empty; the navigator's refresh reports why
    }
}

QVariant TXBaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !t.Active())
        return {};
    if (orientation == Qt::Horizontal)
        return t.GetFieldName(section + 1);
    try {
        // The deletion mark belongs to the record, so the row header has to move the engine too.
        go(section);
        return t.Deleted() ? QStringLiteral("*") : QString::number(section + 1);
    } catch (const std::exception &) {
        return QString::number(section + 1);
    }
}

Qt::ItemFlags TXBaseModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool TXBaseModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const bool ok = runGuarded([&] {
        go(index.row());
        t.PutFieldByNumber(index.column() + 1, value.toString());
        t.Post();
    });
    // Sent after a failure as well, so the cell is read again and shows what the engine returns,
    // not the typed text.
    emit dataChanged(index, index);
    return ok;
}

void TXBaseModel::appendRecord()
{
    // The row number is taken before the append: with 12 records the new one is row 12, and the
    // view must be told so before the count changes.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    t.AppendBlank();
    endInsertRows();
}

void TXBaseModel::toggleDeleted(int row)
{
    // Without a current cell the dialog passes -1, which ends here.
    if (row < 0 || row >= rowCount())
        return;
    go(row);
    t.setDeleted(!t.Deleted());
    t.Post();
    emit headerDataChanged(Qt::Vertical, row, row);
}

void TXBaseModel::reload()
{
    // After a reset the view asks for everything anew and has no current cell.
    beginResetModel();
    t.RefreshRecord();
    endResetModel();
}

TfmDBF::TfmDBF(dbf::TXBase &table, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDBF"));
    setWindowTitle(QStringLiteral("Pregled in popravljanje DBF-tabel"));
    dsDBF = new TXBaseModel(table, this);
    dsDBF->setObjectName(QStringLiteral("dsDBF"));
    dbgDBF = new QTableView(this);
    dbgDBF->setObjectName(QStringLiteral("dbgDBF"));
    dbgDBF->setModel(dsDBF);
    dbgDBF->setSelectionBehavior(QAbstractItemView::SelectRows);

    dbnDBF = new QWidget(this);
    dbnDBF->setObjectName(QStringLiteral("dbnDBF"));
    auto *nav = new QHBoxLayout(dbnDBF);
    nav->setContentsMargins(0, 0, 0, 0);
    const auto navButton = [&](const char *name, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, dbnDBF);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        nav->addWidget(b);
        return b;
    };
    btFirst = navButton("btFirst", QStringLiteral("|<"), QStringLiteral("Prvi zapis"));
    btPrior = navButton("btPrior", QStringLiteral("<"), QStringLiteral("Prejšnji zapis"));
    btNext = navButton("btNext", QStringLiteral(">"), QStringLiteral("Naslednji zapis"));
    btLast = navButton("btLast", QStringLiteral(">|"), QStringLiteral("Zadnji zapis"));
    btInsert = navButton("btInsert", QStringLiteral("+"), QStringLiteral("Dodaj zapis"));
    btDelete = navButton("btDelete", QStringLiteral("*"), QStringLiteral("Označi ali odznači brisanje"));
    btRefresh = navButton("btRefresh", QStringLiteral("Osveži"), QStringLiteral("Ponovno preberi"));
    nav->addStretch();

    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(dbnDBF, 1);
    bottom->addWidget(btIzhod);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dbgDBF, 1);
    layout->addLayout(bottom);
    resize(700, 450);

    // -1 stands for no current cell: Prior then goes to row 0, Next to -1 + 1 = 0, and Delete does
    // nothing.
    const auto current = [this] { return dbgDBF->currentIndex().isValid() ? dbgDBF->currentIndex().row() : -1; };
    connect(btFirst, &QPushButton::clicked, this, [this] { moveTo(0); });
    connect(btPrior, &QPushButton::clicked, this, [this, current] { moveTo(std::max(current() - 1, 0)); });
    connect(btNext, &QPushButton::clicked, this, [this, current] { moveTo(current() + 1); });
    connect(btLast, &QPushButton::clicked, this, [this] { moveTo(dsDBF->rowCount() - 1); });
    connect(btInsert, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            dsDBF->appendRecord();
            moveTo(dsDBF->rowCount() - 1);
        });
    });
    connect(btDelete, &QPushButton::clicked, this, [this, current] { runGuarded([&] { dsDBF->toggleDeleted(current()); }); });
    connect(btRefresh, &QPushButton::clicked, this, [this] { runGuarded([this] { dsDBF->reload(); }); });
    connect(btIzhod, &QPushButton::clicked, this, &TfmDBF::btIzhodClick);
    moveTo(0);
}

void TfmDBF::moveTo(int row)
{
    // Next on the last row ends here, as does any move in an empty table.
    if (row < 0 || row >= dsDBF->rowCount())
        return;
    // Keeps the column; with no current cell it is -1 and becomes 0.
    dbgDBF->setCurrentIndex(dsDBF->index(row, std::max(dbgDBF->currentIndex().column(), 0)));
}

void TfmDBF::btIzhodClick()
{
    accept();
}

} // namespace tavo::refresh
