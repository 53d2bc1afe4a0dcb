/*
 * Builds a read-only dialog for looking at a text file and fills it on request. The constructor
 * creates an empty viewer, naloziDatoteko replaces its text with a decoded file, and the button
 * closes the dialog as accepted. Every load failure is thrown before the text is set, so what was
 * shown before stays.
 */
#include "refresh/frame/result.h"

#include "platform/codepage.h"
#include "refresh/dbf/xbase1.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::refresh {

TfmResult::TfmResult(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmResult"));
    setWindowTitle(QStringLiteral("Spremembe"));
    meResult = new QPlainTextEdit(this);
    meResult->setObjectName(QStringLiteral("meResult"));
    meResult->setReadOnly(true);
    meResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    meResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btIzhod);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(meResult);
    layout->addLayout(buttons);
    resize(700, 500);
    connect(btIzhod, &QPushButton::clicked, this, &TfmResult::btIzhodClick);
}

void TfmResult::naloziDatoteko(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw dbf::EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    // Checked before readAll, so an oversized file never reaches memory. The limit itself is
    // allowed: 33554432 bytes load, 33554433 raise.
    if (f.size() > kNajvecBajtov)
        throw dbf::EStreamError(QStringLiteral("Datoteka %1 je prevelika za pregled (%2 bajtov, največ %3)")
                                    .arg(fileName)
                                    .arg(f.size())
                                    .arg(kNajvecBajtov));
    const QByteArray bytes = f.readAll();
    // readAll has no error result of its own; a read that breaks off just returns fewer bytes, so
    // the file's error state is what tells a partial text from a whole one.
    if (f.error() != QFileDevice::NoError)
        throw dbf::EStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
    meResult->setPlainText(platform::fromAnsi(bytes));
}

void TfmResult::btIzhodClick()
{
    accept();
}

} // namespace tavo::refresh
