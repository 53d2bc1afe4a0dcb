#pragma once
// Object privileges: granting and revoking a grantee's rights on an owner's
// objects of one type (TfmAddGrante), and an overview of the object privileges
// by grantee and object (TfmObjectGrantee).
#include "monitor/frame/monitorcontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tavo::ora {
class TOracleQuery;
}

namespace tavo::monitor {

class TfmAddGrante : public QWidget
{
    Q_OBJECT
public:
    static const QStringList kTypes;
    // The five privileges of tables and views, in their grid columns.
    static const QStringList kTableRights;

    explicit TfmAddGrante(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleQuery *quGrante;
    ora::TOracleQuery *quLists;
    ora::TOracleQuery *quDDL;
    QComboBox *cbUser;
    QComboBox *cbType;
    QLineEdit *edObject;
    QComboBox *cbGranteUser;
    QComboBox *cbGranteRole;
    QListWidget *cblRights;
    QCheckBox *cbWithout;
    QCheckBox *cbAutoRefresh;
    QTableWidget *sgGrante;
    QPushButton *btOsvezi;
    QPushButton *btDodaj;
    QPushButton *btBrisi;
    QPushButton *btZapri;

public slots:
    void FormActivate();
    void cbTypeChange();
    void btGrantRefreshClick();
    void btDodajClick();
    void btBrisiClick();

private:
    bool tableKind() const;
    QString grantee() const;
    // A typed name that must be one of a combo's list.
    bool known(const QString &name, std::initializer_list<const QComboBox *> lists);
    void grantRevoke(bool grant);

    MonitorContext &m_fmMonitor;
};

class TfmObjectGrantee : public QWidget
{
    Q_OBJECT
public:
    explicit TfmObjectGrantee(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    ora::TOracleQuery *quGrantee;
    QLineEdit *edOwner;
    QLineEdit *edObject;
    QLineEdit *edGrantee;
    QComboBox *cbPriv;
    QTableWidget *sgGrantee;
    QPushButton *btOsvezi;
    QPushButton *btZapri;

public slots:
    void FormActivate();
    void btOsveziClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
