#pragma once
// The structure editors: write a transfer structure file from the
// dictionary and create its empty exchange DBF. TNastaviOsnova holds what
// the general editor (TfmNastavi, .str) and the master/detail editor
// (TfmNastMast, .mst) share.
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/exchangedbf.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

namespace tavo::refresh {

class TfmRFS;

class TNastaviOsnova : public QDialog
{
    Q_OBJECT
public:
    // Grid columns.
    enum { kPR, kUPD, kKolona, kTip, kDol, kDec, kNull, kOdvKolona, kOdvTabela, kStolpcev };

    QTabWidget *pcNastavi;
    QWidget *tabNastavi, *tabPregled;
    QLineEdit *edStrFile;
    QToolButton *spOpenFile;
    QComboBox *cbUpor, *cbTabele;
    QTableWidget *sgCol;
    QPushButton *btPripravi, *btIzhod1;
    QPlainTextEdit *meStr;
    QPushButton *btShrani, *btIzhod;

    QString trenUser, trenTabeleUser;
    QList<tipDBFStruktura> prAStr;
    int prPoz = -1;

    void cbUporExit();
    void cbTabeleEnter();
    void cbTabeleChange();
    void cbTabeleExit();
    void sgColClick(int row, int column);
    void btPripraviClick();
    void btShraniClick();
    void spOpenFileClick();

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // The row names a column and is marked for the transfer (PR).
    bool prenese(int row) const;

protected:
    TNastaviOsnova(TfmRFS &fm, bool master, QWidget *parent);
    // The work of FormCreate once the controls of the derived form exist.
    void FormCreate();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Hooks of the two editors.
    virtual void predStolpci() {}
    virtual void naStolpec(const QString & /*name*/, bool /*autoColumn*/) {}
    virtual void poStolpcih(const QString & /*table*/, const QString & /*sifra*/, const QString & /*keyProposal*/) {}
    virtual void pripraviKljuc() {}
    virtual QStringList glava() const = 0;
    virtual QString vrsticaStolpca(int row) const = 0;
    virtual void preveriOdvisne() {}
    virtual void predShranjevanjem() {}
    virtual void poOdpiranju(const QString & /*file*/) {}

    TfmRFS &fm;
    const bool m_master;
    // The DBF of a master/detail structure is named by imeDoPike of the table.
    QString imeDBF() const;
};

class TfmNastavi : public TNastaviOsnova
{
    Q_OBJECT
public:
    explicit TfmNastavi(TfmRFS &fm, QWidget *parent = nullptr);

    QPlainTextEdit *meKljuc;
    QComboBox *cbAuto;
    QLabel *laSekvenca;
    QPlainTextEdit *meAuto;
    QStringList prMastStr;
    dbf::TXBase tmpDataSet;

    void cbAutoChange();
    void cbAutoExit();

protected:
    void predStolpci() override;
    void naStolpec(const QString &name, bool autoColumn) override;
    void poStolpcih(const QString &table, const QString &sifra, const QString &keyProposal) override;
    void pripraviKljuc() override;
    QStringList glava() const override;
    QString vrsticaStolpca(int row) const override;
    void preveriOdvisne() override;
    void predShranjevanjem() override;
    void poOdpiranju(const QString &file) override;
};

} // namespace tavo::refresh
