#pragma once
// TOracleFieldMapper: single-field controls on the current row of a dataset, as the
// data-aware edit, memo and image controls are. A QLineEdit edits a field's text, a
// QPlainTextEdit or QTextEdit a memo (LONG, CLOB or long text), a QLabel shows a
// field's text or, for a BLOB, its picture. With AutoEdit the first keystroke starts
// editing; without it the controls stay read-only until the dataset is in edit or
// insert (through the navigator).
#include "oracle/dataset/oracledataset.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QWidget>

namespace tavo::ora {

class TOracleFieldMapper : public QObject {
    Q_OBJECT
public:
    explicit TOracleFieldMapper(QObject *parent = nullptr);

    TOracleDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TOracleDataSet *dataSet);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool on);

    // upperCase: what the user types goes into the field in upper case (line edits).
    void AddMapping(QWidget *widget, const QString &fieldName, bool upperCase = false);
    void RemoveMapping(QWidget *widget);
    QString MappedField(QWidget *widget) const { return mappings_.value(widget); }

    // Puts a picture (or any bytes) into the BLOB field of a mapped label.
    bool LoadImage(QWidget *label, const QByteArray &bytes);

    // The widgets read the current row again.
    void Refresh();

    QString lastError() const { return lastError_; }

signals:
    void errorOccurred(const QString &message);

private:
    void show(QWidget *widget);
    void userChanged(QWidget *widget, const QVariant &value);
    bool editable(const QString &fieldName) const;

    QPointer<TOracleDataSet> dataSet_;
    QHash<QWidget *, QString> mappings_;
    QSet<QWidget *> upperCase_;
    QList<QMetaObject::Connection> connections_;
    bool autoEdit_ = true;
    bool updating_ = false;
    QWidget *source_ = nullptr;
    QString lastError_;
};

} // namespace tavo::ora
